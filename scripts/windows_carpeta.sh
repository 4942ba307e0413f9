#!/usr/bin/env bash
# Lays out the self-contained Windows folder, build-windows/Fondalia/: the executables, the window
# module, every DLL they need (ours, the libraries' from the prefix of scripts/windows_deps.sh,
# mingw-w64's runtime, Qt's with its platform and style plugins), the text catalogue, the
# slideshow script and the icons. Then checks it: every DLL that a program or DLL of the folder
# imports is either in the folder or a Windows system DLL, or the script fails naming it.
#
#   scripts/windows_carpeta.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR="${1:-build-windows}"
BIN="$CONSTRUIR/bin"
CARPETA="$CONSTRUIR/Fondalia"
LIBS=$(readlink -f "${FONDALIA_WIN_PREFIJO:-$HOME/.cache/fondalia/windows}")
OBJDUMP=x86_64-w64-mingw32-objdump
GCC_RT=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
PTHREAD_RT=$(dirname "$(readlink -f "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
# Where a DLL that is not the system's may come from, in this order.
ORIGENES=("$BIN" "$LIBS/bin" "$GCC_RT" "$PTHREAD_RT")

# DLLs that every supported Windows (10 and 11) has in its system folder.
SISTEMA=" advapi32 bcrypt comctl32 comdlg32 crypt32 d3d11 d3d12 d3d9 dcomp dwmapi dwrite dxgi gdi32
 imm32 iphlpapi kernel32 msvcrt netapi32 normaliz ntdll ole32 oleaut32 opengl32 secur32 setupapi
 shcore shell32 shlwapi taskschd user32 userenv uxtheme version winmm winspool wldap32 ws2_32
 wtsapi32 authz mpr rpcrt4 propsys "

rm -rf "$CARPETA"
mkdir -p "$CARPETA"
for f in fondalia.exe FondaliaMotor.exe fondalia-curados.exe aplicar_presentacion.ps1; do
  cp "$BIN/$f" "$CARPETA/"
done
# The window's module and Qt's plugins, when the build has the window.
VENTANA=0
if [ -f "$BIN/fondalia_ventana.dll" ]; then
  VENTANA=1
  cp "$BIN/fondalia_ventana.dll" "$CARPETA/"
fi
cp -r "$BIN/idiomas" "$CARPETA/"
[ -f "$CONSTRUIR/icono.ico" ] && cp "$CONSTRUIR/icono.ico" "$CARPETA/"
# Qt finds its plugins in these folders beside the executable.
if [ $VENTANA = 1 ]; then
  mkdir -p "$CARPETA/platforms" "$CARPETA/styles"
  cp "$LIBS/plugins/platforms/qwindows.dll" "$CARPETA/platforms/"
  cp "$LIBS/plugins/styles/"*.dll "$CARPETA/styles/"
  # Qt's own texts (its dialogs' buttons) in the window's language: Debian's translations of the
  # same Qt, which the window looks for in "translations" beside the program.
  mkdir -p "$CARPETA/translations"
  cp /usr/share/qt6/translations/qtbase_*.qm "$CARPETA/translations/"
fi

SISTEMA=" $(echo $SISTEMA) "
es_del_sistema() {
  local n=${1,,}
  n=${n%.dll}
  [[ "$n" == api-ms-win-* || "$n" == ext-ms-win-* ]] && return 0
  [[ "$SISTEMA" == *" $n "* ]]
}

# Copies into the folder every DLL the folder's files import, until nothing is missing.
FALTAN=0
cambio=1
while [ $cambio = 1 ]; do
  cambio=0
  while IFS= read -r -d '' archivo; do
    while read -r dll; do
      es_del_sistema "$dll" && continue
      [ -n "$(find "$CARPETA" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      hallado=""
      for o in "${ORIGENES[@]}"; do
        hallado=$(find "$o" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null || true)
        [ -n "$hallado" ] && break
      done
      if [ -z "$hallado" ]; then
        echo "windows_carpeta: $(basename "$archivo") importa $dll, que no esta en la carpeta ni es del sistema" >&2
        FALTAN=1
        continue
      fi
      cp "$hallado" "$CARPETA/"
      cambio=1
    done < <("$OBJDUMP" -p "$archivo" | sed -n 's/^\s*DLL Name: //p')
  done < <(find "$CARPETA" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
  [ $FALTAN = 0 ] || exit 1
done

# Both executables are windowed programs: no console window from the task, the start-up task or
# the links.
for exe in fondalia.exe FondaliaMotor.exe; do
  subsistema=$("$OBJDUMP" -p "$CARPETA/$exe" | grep "^Subsystem")
  if [[ "$subsistema" != *"(Windows GUI)"* ]]; then
    echo "windows_carpeta: $exe no es un programa de ventanas: $subsistema" >&2
    exit 1
  fi
done
echo "windows_carpeta: $CARPETA lista ($(find "$CARPETA" -type f | wc -l) archivos, $(du -sh "$CARPETA" | cut -f1))"
