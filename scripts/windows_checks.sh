#!/usr/bin/env bash
# The Windows program, built and checked under Wine:
#   1. the libraries from Debian's sources (scripts/windows_deps.sh; nothing to do once built);
#   2. the `windows` preset: every file of the program but the Linux ones, with warnings as errors,
#      linked into fondalia.exe, FondaliaMotor.exe, fondalia_ventana.dll and the test programs; a
#      source file that no Windows target compiles fails the check;
#   3. the self-contained folder build-windows/Fondalia and its import check
#      (scripts/windows_carpeta.sh);
#   4. the test programs under Wine (ctest, the `windows` test preset; tests/fuera_de_wine.cmake
#      lists those that cannot run there, with why);
#   5. the program end to end under Wine on the sample world (scripts/windows_e2e.sh), and the
#      window on a virtual display (scripts/windows_ventana.sh);
#   6. the installer, the zip and the Store layout (scripts/windows_paquetes.sh), and the
#      installer's silent round trip as a user would (scripts/windows_instalador.sh).
# Needs the Linux build's sample world (build/bin/fondalia-mundo-falso: scripts/test.sh builds it).
# Fails when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
inicio=$SECONDS
# A compiler cache where the machine has one: rebuilds of unchanged files (CI on the machine that
# built before, in the same folder: .ci/run builds in a fixed one) come from it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD"
fi
paso() { echo "windows_checks: == $* ($((SECONDS - inicio)) s)"; }

paso "bibliotecas"
# Everything but Qt, then Qt unless FONDALIA_WIN_QT=0, which builds and checks the program
# without its window (and says so): Qt takes the better part of an hour to build.
scripts/windows_deps.sh cpp-httplib libpng1.6 libjpeg-turbo freetype harfbuzz googletest curl icu
VENTANA=ON
if [ "${FONDALIA_WIN_QT:-1}" != 0 ]; then
  scripts/windows_deps.sh qt6-base
else
  echo "windows_checks: AVISO: FONDALIA_WIN_QT=0: la ventana no se construye para Windows" >&2
  VENTANA=OFF
fi

paso "compilacion"
cmake --preset windows -DFONDALIA_WERROR=ON -DFONDALIA_WINDOW=$VENTANA >/dev/null
cmake --build --preset windows
# A source file that no Windows target compiles is a gap: everything under src/ and apps/ but the
# Linux files must be compiled there. Files CMake chooses only for another Windows compiler (MSVC)
# are compiled on their own.
OTRO_COMPILADOR="src/engine/nombre_de_tipo_simple.cpp"
for fuente in $OTRO_COMPILADOR; do
  x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wall -Wextra -Wmissing-declarations \
    -Werror -Isrc -Ibuild-windows/generado "$fuente"
done
COMPILADOS=$(grep -o '"file": "[^"]*"' build-windows/compile_commands.json | cut -d'"' -f4)
FALTAN=0
while IFS= read -r fuente; do
  if ! grep -qxF "$PWD/$fuente" <<<"$COMPILADOS" && ! grep -qw "$fuente" <<<"$OTRO_COMPILADOR"; then
    echo "windows_checks: ningun objetivo de Windows compila $fuente" >&2
    FALTAN=1
  fi
done < <(find src apps -name '*.cpp' ! -path '*/linux/*' ! -name '*_linux.cpp' |
  { [ "$VENTANA" = ON ] && cat || grep -v '^src/window/'; } | sort)
[ "$FALTAN" = 0 ]

paso "carpeta"
scripts/windows_carpeta.sh build-windows

# Wine's prefix for the tests and check programs: a fresh one per run.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/fondalia-wine-pruebas.XXXXXX")
terminar() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap terminar EXIT

paso "pruebas bajo Wine"
env -u DISPLAY -u WAYLAND_DISPLAY ctest --preset windows

paso "de punta a punta bajo Wine"
scripts/windows_e2e.sh build-windows build/bin
scripts/windows_iguales.sh build-windows build/bin
[ "$VENTANA" = OFF ] || scripts/windows_ventana.sh build-windows build/bin

paso "instalador"
scripts/windows_paquetes.sh build-windows
scripts/windows_instalador.sh build-windows build/bin

echo "windows_checks: bien ($((SECONDS - inicio)) s)"
