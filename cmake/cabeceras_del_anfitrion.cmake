# The dependencies as headers only, taken from the host, for a compile-only build for another
# system whose builds of them are not installed (the "mingw" preset: Debian ships no mingw-w64
# build of curl, ICU, OpenSSL, FreeType, HarfBuzz, libjpeg or libpng). Every translation unit
# compiles to an object file against these headers; nothing links. The targets carry the names
# that find_package gives, so the subsystems' CMake files stay as they are.
#
# Only the dependencies' own folders and files are put on the include path (never the host's
# /usr/include, whose C library headers would hide the target system's).
set(FONDALIA_ANFITRION_RAIZ /usr/include CACHE PATH "Where the host's dependency headers lie")
set(FONDALIA_ANFITRION_MULTIARCH /usr/include/x86_64-linux-gnu CACHE PATH
    "The host's architecture-specific header folder")
set(ANFITRION ${CMAKE_BINARY_DIR}/anfitrion)
file(REMOVE_RECURSE ${ANFITRION})

# Links `destino` at ANFITRION/`nombre` after checking that it exists.
function(fondalia_enlazar destino nombre)
  if(NOT EXISTS ${destino})
    message(FATAL_ERROR "Falta ${destino}: instala las cabeceras de desarrollo (scripts/setup.sh)")
  endif()
  get_filename_component(carpeta ${ANFITRION}/${nombre} DIRECTORY)
  file(MAKE_DIRECTORY ${carpeta})
  file(CREATE_LINK ${destino} ${ANFITRION}/${nombre} SYMBOLIC)
endfunction()

# An INTERFACE target named as find_package names it, with `carpetas` as system headers.
function(fondalia_cabeceras objetivo)
  if(NOT TARGET ${objetivo})
    add_library(${objetivo} INTERFACE IMPORTED GLOBAL)
  endif()
  set_target_properties(${objetivo} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARGN}")
endfunction()

set(R ${FONDALIA_ANFITRION_RAIZ})
set(M ${FONDALIA_ANFITRION_MULTIARCH})

fondalia_enlazar(${R}/nlohmann comun/nlohmann)
fondalia_enlazar(${R}/unicode comun/unicode)
fondalia_enlazar(${M}/curl comun/curl)
fondalia_enlazar(${R}/httplib.h comun/httplib.h)
# OpenSSL: the portable headers and the two configuration headers of the host's architecture.
file(GLOB ssl_portables ${R}/openssl/*.h)
foreach(h IN LISTS ssl_portables ITEMS ${M}/openssl/opensslconf.h ${M}/openssl/configuration.h)
  get_filename_component(nombre ${h} NAME)
  fondalia_enlazar(${h} comun/openssl/${nombre})
endforeach()
foreach(h jpeglib.h jmorecfg.h jerror.h png.h pngconf.h pnglibconf.h)
  fondalia_enlazar(${R}/${h} comun/${h})
endforeach()
fondalia_enlazar(${M}/jconfig.h comun/jconfig.h)
fondalia_enlazar(${R}/freetype2 freetype2)
fondalia_enlazar(${R}/harfbuzz harfbuzz)

find_package(Threads REQUIRED)
fondalia_cabeceras(nlohmann_json::nlohmann_json ${ANFITRION}/comun)
fondalia_cabeceras(ICU::uc ${ANFITRION}/comun)
fondalia_cabeceras(ICU::i18n ${ANFITRION}/comun)
fondalia_cabeceras(CURL::libcurl ${ANFITRION}/comun)
fondalia_cabeceras(OpenSSL::Crypto ${ANFITRION}/comun)
fondalia_cabeceras(OpenSSL::SSL ${ANFITRION}/comun)
fondalia_cabeceras(Freetype::Freetype ${ANFITRION}/freetype2)
fondalia_cabeceras(PkgConfig::HARFBUZZ ${ANFITRION}/harfbuzz ${ANFITRION}/freetype2)
fondalia_cabeceras(JPEG::JPEG ${ANFITRION}/comun)
fondalia_cabeceras(PNG::PNG ${ANFITRION}/comun)
fondalia_cabeceras(httplib::httplib ${ANFITRION}/comun)
