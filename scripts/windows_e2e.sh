#!/usr/bin/env bash
# The Windows program end to end under Wine, as a user runs it: the self-contained folder
# (build-windows/Fondalia, nothing else on Wine's path), a fresh Wine prefix whose
# %APPDATA%\Fondalia holds the sample world's servicios.json, and the sample world itself (the
# Linux build's fondalia-mundo-falso) on 127.0.0.1.
#   1. fondalia.exe --probar prints its report.
#   2. fondalia.exe --una-vez in mode "rotacion_interrumpida" while a track plays: the now-playing
#      wallpaper under the Wine user's Pictures\Fondalia\sonando, set (read back from the desktop
#      wallpaper setting), the log and the state written; then rotation passes make summary
#      wallpapers.
#   3. --instalar registers the task with Wine's Task Scheduler and writes the Start-menu link;
#      --desinstalar removes the task and keeps the link (the window stays reachable).
#   4. FondaliaMotor.exe runs real passes; a second one ends with status 0 and its log line.
# Fails at the first check that does not hold, saying which.
#
#   scripts/windows_e2e.sh [windows build folder] [linux bin folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR=$(readlink -f "${1:-build-windows}")
LINUX_BIN=$(readlink -f "${2:-build/bin}")
CARPETA="$CONSTRUIR/Fondalia"
[ -f "$CARPETA/fondalia.exe" ] || { echo "windows_e2e: falta $CARPETA (scripts/windows_carpeta.sh)" >&2; exit 1; }
[ -x "$LINUX_BIN/fondalia-mundo-falso" ] || { echo "windows_e2e: falta $LINUX_BIN/fondalia-mundo-falso" >&2; exit 1; }
. scripts/wine_comun.sh
unset DISPLAY WAYLAND_DISPLAY
preparar_wine
arrancar_mundo "$LINUX_BIN"

# A user's start: from another folder than the program's, through Wine's loader.
programa() {
  local exe=$1
  shift
  (cd "$TMP" && timeout 600 "$WINE" "$CARPETA/$exe" "$@")
}
fondo_puesto() {
  "$WINE" reg query 'HKCU\Control Panel\Desktop' /v Wallpaper 2>/dev/null | tr -d '\r' |
    sed -n 's/.*REG_SZ\s*//p'
}

# 1. --probar
config rotacion_interrumpida '[]'
programa fondalia.exe --probar >"$TMP/probar.txt" 2>&1 || falla "--probar termino con error: $(cat "$TMP/probar.txt")"
[ -s "$TMP/probar.txt" ] || falla "--probar no escribio nada en la consola"
bien "--probar: $(head -1 "$TMP/probar.txt")"

# 2. The now-playing pass.
programa fondalia.exe --una-vez >"$TMP/pasada.txt" 2>&1 || falla "--una-vez termino con error: $(cat "$TMP/pasada.txt")"
sonando=$(find "$FOTOS/Fondalia/sonando" -name '*.jpg' 2>/dev/null | head -1)
[ -n "$sonando" ] || falla "no hay fondo en Pictures\\Fondalia\\sonando"
identify -format '%wx%h' - <"$sonando" | grep -qx 2560x1600 || falla "el fondo no mide 2560x1600"
puesto=$(fondo_puesto)
[[ "${puesto,,}" == *"$(basename "${sonando,,}")" ]] || falla "el escritorio tiene '$puesto', no $(basename "$sonando")"
grep -q '"modo": "ahora"' "$DATOS/estado_now_playing.json" || falla "el estado no dice modo ahora"
[ -s "$DATOS/now_playing.log" ] || falla "no hay registro"
bien "fondo de lo que suena: $(basename "$sonando"), puesto en el escritorio"

# Rotation passes: one summary item each, due at once.
for item in "discos|overall|8" "sopa_generos|overall|150"; do
  config rotacion "[\"$item\"]"
  sed -i 's/"ultima_rotacion": *[0-9.eE+-]*/"ultima_rotacion": 0/' "$DATOS/estado_now_playing.json"
  programa fondalia.exe --una-vez >>"$TMP/pasada.txt" 2>&1 || falla "pasada de rotacion $item"
done
n=$(find "$FOTOS/Fondalia/resumen" -name '*.jpg' 2>/dev/null | wc -l)
[ "$n" -ge 2 ] || falla "la rotacion hizo $n fondos de resumen, no 2"
bien "rotacion: $n fondos de resumen"

# 3. Install and remove: the task in Wine's Task Scheduler, the Start-menu link.
# Wine keeps the Tasks folder in lower case.
TAREA="$WINEPREFIX/drive_c/windows/system32/tasks/Fondalia"
MENU="$ROAMING/Microsoft/Windows/Start Menu/Programs/Fondalia.lnk"
programa fondalia.exe --instalar >"$TMP/instalar.txt" 2>&1 || falla "--instalar: $(cat "$TMP/instalar.txt")"
[ -f "$TAREA" ] || falla "el Programador de tareas no tiene la tarea Fondalia"
# Wine 8 keeps the task's description and settings but drops its trigger and action (its reader
# skips <Repetition> and <Exec>), so those are not read back here; what we hand to schtasks is
# checked whole through the recording stand-in (tests/desktop/windows).
grep -q "<MultipleInstancesPolicy>IgnoreNew<" "$TAREA" && grep -q "<Description>Fondalia" "$TAREA" ||
  falla "la tarea registrada no es la nuestra: $(cat "$TAREA")"
"$WINE" schtasks /Query /TN Fondalia >/dev/null 2>&1 || falla "schtasks /Query no encuentra la tarea"
[ -f "$MENU" ] || falla "no hay enlace en el menu Inicio"
bien "--instalar: tarea en el Programador de tareas de Wine y enlace en el menu Inicio"
programa fondalia.exe --desinstalar >"$TMP/desinstalar.txt" 2>&1 || true
[ ! -f "$TAREA" ] || falla "--desinstalar dejo la tarea"
# The Start-menu link stays: turning the engine off keeps the window reachable (the installer's
# uninstaller removes the link with the program).
[ -f "$MENU" ] || falla "--desinstalar se llevo el enlace del menu Inicio"
grep -q "desinstalado" "$DATOS/now_playing.log" || falla "--desinstalar no lo registro"
bien "--desinstalar: $(grep desinstalado "$DATOS/now_playing.log" | tail -1 | cut -c22-)"

# 4. The resident engine: real passes, and a second one that ends at once.
config rotacion_interrumpida '[]'
rm -f "$DATOS/estado_now_playing.json"
lineas=$(wc -l <"$DATOS/now_playing.log")
(cd "$TMP" && "$WINE" "$CARPETA/FondaliaMotor.exe" --paso 5 >/dev/null 2>&1) &
motor=$!
for _ in $(seq 1 120); do
  tail -n +"$((lineas + 1))" "$DATOS/now_playing.log" | grep -q "suena:" && break
  sleep 1
done
tail -n +"$((lineas + 1))" "$DATOS/now_playing.log" | grep -q "suena:" || falla "FondaliaMotor.exe no hizo una pasada"
programa FondaliaMotor.exe >"$TMP/segundo.txt" 2>&1 || falla "el segundo FondaliaMotor.exe no termino con 0"
grep -q "ya habia" "$DATOS/now_playing.log" || falla "el segundo motor no dejo su linea"
bien "FondaliaMotor.exe: pasadas reales; un segundo motor se cierra con 0"
kill "$motor" 2>/dev/null || true
wineserver -k 2>/dev/null || true
echo "windows_e2e: todo bien"
