#!/usr/bin/env bash
# Cross-builds the Windows desktop layer and the resident-engine executable with mingw-w64
# (warnings are errors) and runs their check programs under Wine in a throw-away prefix. Fails
# when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every file of the program but the Qt window, compiled for Windows with warnings as errors,
# against the dependencies' headers alone (Debian builds none of them for mingw-w64): object
# files only, nothing links (cmake/cabeceras_del_anfitrion.cmake).
cmake --preset mingw >/dev/null
mapfile -t OBJETOS < <(ninja -C build-mingw -t targets all | sed -n 's/^\(.*\.obj\): .*/\1/p')
ninja -C build-mingw "${OBJETOS[@]}"
# A source file that no Windows target compiles is a gap in that check: everything under src/
# and apps/ but the window and the Linux files must be compiled there.
# Files that CMake chooses only for another Windows compiler (MSVC) are checked on their own.
OTRO_COMPILADOR="src/engine/nombre_de_tipo_simple.cpp"
for fuente in $OTRO_COMPILADOR; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Wmissing-declarations \
    -Werror -Isrc -Ibuild-mingw/generado "$fuente"
done
COMPILADOS=$(grep -o '"file": "[^"]*"' build-mingw/compile_commands.json | cut -d'"' -f4)
FALTAN=0
while IFS= read -r fuente; do
  if ! grep -qxF "$PWD/$fuente" <<<"$COMPILADOS" && ! grep -qw "$fuente" <<<"$OTRO_COMPILADOR"; then
    echo "windows_checks: ningun objetivo de Windows compila $fuente" >&2
    FALTAN=1
  fi
done < <(find src apps -name '*.cpp' ! -path 'src/window/*' ! -path '*/linux/*' ! -name '*_linux.cpp' | sort)
[ "$FALTAN" = 0 ]
echo "windows_checks: ${#OBJETOS[@]} archivos compilan para Windows"

CONSTRUIR="${FONDALIA_WIN_BUILD:-build-windows}"
cmake -S tests/desktop/windows -B "$CONSTRUIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$CONSTRUIR"

WINE=$(command -v wine64 || command -v wine || true)
if [ -z "$WINE" ] && [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; fi
if [ -z "$WINE" ]; then
  echo "windows_checks: Wine no esta instalado" >&2
  exit 1
fi

PREFIJO=$(mktemp -d)
terminar() {
  WINEPREFIX="$PREFIJO" wineserver -k 2>/dev/null || true
  rm -rf "$PREFIJO"
}
trap terminar EXIT

# No Mono or Gecko prompts, no debug chatter; the wallpaper calls need no display.
export WINEPREFIX="$PREFIJO" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" "$CONSTRUIR/escritorio_windows_prueba.exe" 2>/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" "$CONSTRUIR/proteccion_windows_prueba.exe" 2>/dev/null
# Engine life: what Wine lacks (schtasks /Query; another process's command line) is said in
# "nota" lines and checked through what we hand to the system instead.
env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" "$CONSTRUIR/vida_windows_prueba.exe" 2>/dev/null
# The resident-engine executable, FondaliaMotor.exe, run for real around a stand-in pass.
env -u DISPLAY -u WAYLAND_DISPLAY "$WINE" "$CONSTRUIR/motor_windows_prueba.exe" 2>/dev/null
# Windows of the window's life need a display: a virtual one, with the prefix's server restarted
# so that its desktop process picks the X11 driver.
wineserver -k 2>/dev/null || true
xvfb-run -a env -u WAYLAND_DISPLAY "$WINE" "$CONSTRUIR/ventana_windows_prueba.exe" 2>/dev/null
echo "windows_checks: bien"
