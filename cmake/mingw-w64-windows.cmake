# Cross-building the whole Windows program with Debian's mingw-w64 (posix thread model) against
# the libraries that scripts/windows_deps.sh builds from Debian's sources into one prefix.
# The prefix is $FONDALIA_WIN_PREFIJO, else ~/.cache/fondalia/windows (the script keeps that
# name pointing at the prefix of the current source versions). Read from the environment so
# that CMake's own trial compilations see it too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{FONDALIA_WIN_PREFIJO})
  set(FONDALIA_WIN_PREFIJO $ENV{FONDALIA_WIN_PREFIJO})
else()
  set(FONDALIA_WIN_PREFIJO $ENV{HOME}/.cache/fondalia/windows)
endif()
set(CMAKE_FIND_ROOT_PATH ${FONDALIA_WIN_PREFIJO} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the target's libraries only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR}
    ${FONDALIA_WIN_PREFIJO}/lib/pkgconfig:${FONDALIA_WIN_PREFIJO}/share/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
