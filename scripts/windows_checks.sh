#!/usr/bin/env bash
# Cross-builds the Windows desktop layer and the resident-engine executable with mingw-w64
# (warnings are errors) and runs their check programs under Wine in a throw-away prefix. Fails
# when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."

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
