# The Windows build's libraries: those scripts/windows_deps.sh builds from Debian's sources into
# its prefix (found through the toolchain's root path), and nlohmann/json, header-only, taken
# from the host's Debian package. Only their own folders go on the include path, never the host's
# /usr/include, whose C library headers would hide mingw-w64's.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
find_package(Freetype REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)

set(FONDALIA_CABECERAS_HOST ${CMAKE_BINARY_DIR}/anfitrion)
file(MAKE_DIRECTORY ${FONDALIA_CABECERAS_HOST})
foreach(cabecera nlohmann)
  find_file(FONDALIA_${cabecera} ${cabecera} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)
  file(CREATE_LINK ${FONDALIA_${cabecera}} ${FONDALIA_CABECERAS_HOST}/${cabecera} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${FONDALIA_CABECERAS_HOST})
# cpp-httplib whole (header-only), from the prefix: Debian's own header is split from its code,
# which Debian builds for Linux only. On Windows it speaks through Winsock.
find_path(FONDALIA_HTTPLIB httplib.h REQUIRED)
add_library(httplib::httplib INTERFACE IMPORTED GLOBAL)
set_target_properties(httplib::httplib PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${FONDALIA_HTTPLIB} INTERFACE_LINK_LIBRARIES "ws2_32;crypt32")
