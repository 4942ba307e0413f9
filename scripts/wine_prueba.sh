#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, as CMake's cross-compiling emulator (tests) and
# by scripts/windows_checks.sh: the libraries' DLLs (the prefix of scripts/windows_deps.sh) and
# mingw-w64's runtime on the program's path, Wine's own prefix in $WINEPREFIX (default: one kept
# under ~/.cache/fondalia), no Mono or Gecko prompts, no debug chatter.
set -euo pipefail
LIBS="${FONDALIA_WIN_PREFIJO:-$HOME/.cache/fondalia/windows}"
LIBS=$(readlink -f "$LIBS")
GCC_RT=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
PTHREAD_RT=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="Z:${LIBS//\//\\}\\bin;Z:${GCC_RT//\//\\};Z:${PTHREAD_RT//\//\\}${WINEPATH:+;$WINEPATH}"
# Qt's platform and style plugins, for programs that are not in the self-contained folder.
export QT_PLUGIN_PATH="${QT_PLUGIN_PATH:-Z:${LIBS//\//\\}\\plugins}"
export WINEPREFIX="${WINEPREFIX:-$HOME/.cache/fondalia/wine-pruebas}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
mkdir -p "$WINEPREFIX"
# Tests run side by side: the first of them makes the prefix while the others wait for it.
exec 8>"$WINEPREFIX/.fondalia-preparando"
flock 8
if [ ! -f "$WINEPREFIX/.fondalia-listo" ]; then
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  # The typeface sets' files, by their Windows names (Wine has no Windows fonts).
  "$(dirname "$0")/wine_fuentes.sh" "$WINEPREFIX"
  : >"$WINEPREFIX/.fondalia-listo"
fi
exec 8>&-
exec "$WINE" "$@"
