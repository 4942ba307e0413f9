#!/usr/bin/env bash
# The Windows program's window under Wine on a virtual X display with a tray host, as a user
# meets it: screenshots of a fresh start, of a Last.fm user's window and of the window in
# Japanese (written to the folder given, for looking at); a second fondalia.exe brings the first
# to the front and ends with status 0 (the "Fondalia_unica" mutex); the tray icon docks in the
# tray host; Apply turns the engine on (the task is in Wine's Task Scheduler).
#
#   scripts/windows_ventana.sh [windows build folder] [linux bin folder] [screenshots folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR=$(readlink -f "${1:-build-windows}")
LINUX_BIN=$(readlink -f "${2:-build/bin}")
CAPTURAS=$(readlink -f "${3:-build-windows/capturas}")
CARPETA="$CONSTRUIR/Fondalia"
mkdir -p "$CAPTURAS"
. scripts/wine_comun.sh
preparar_wine
arrancar_mundo "$LINUX_BIN"

# A display of our own, with a tray host docked at its top.
for n in $(seq 70 99); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
Xvfb ":$n" -screen 0 1600x1000x24 -noreset >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge top --align right --widthtype pixel --width 200 --height 32 >/dev/null 2>&1 &
bandeja=$!
terminar_ventana() {
  kill "$bandeja" "$xvfb" 2>/dev/null || true
  terminar_wine
}
trap terminar_ventana EXIT
# The tray host's panel, and how many windows are docked in it (searches that find nothing yet
# are not failures).
for _ in $(seq 1 50); do
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -1 || true)
  [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || falla "el anfitrion de la bandeja no arranco"
en_bandeja() { xwininfo -tree -id "$panel" | grep -cE '^ +0x' || true; }
bandeja_vacia=$(en_bandeja)

# The top-level window whose title is "Fondalia", once mapped.
ventana_visible() { xdotool search --onlyvisible --name '^Fondalia$' 2>/dev/null | head -1; }
esperar_ventana() {
  for _ in $(seq 1 240); do
    [ -n "$(ventana_visible)" ] && return 0
    sleep 0.5
  done
  return 1
}
captura() { xwd -root -silent | convert xwd:- "$CAPTURAS/$1.png"; }
abrir() {
  (cd "$TMP" && "$WINE" "$CARPETA/fondalia.exe" "$@" >>"$TMP/ventana.txt" 2>&1) &
  ventana=$!
  esperar_ventana || falla "la ventana no aparecio: $(tail -5 "$TMP/ventana.txt")"
  sleep 4  # the first paint and the tray icon
}
cerrar() {
  wineserver -k 2>/dev/null || true
  wait "$ventana" 2>/dev/null || true
}

# Fresh: no configuration yet.
rm -f "$DATOS/config.json"
abrir
captura fresca
cerrar
bien "primera vez: $CAPTURAS/fresca.png"

# A Last.fm user's window (with a key of their own, so that none is asked for); a second start
# raises the first and ends with 0.
config rotacion_interrumpida '["discos|overall|8"]'
sed -i 's/^{/{"api_key": "a3f0c2d4e5b6978812345678abcdef01", /' "$DATOS/config.json"
abrir
captura usuario
(cd "$TMP" && timeout 60 "$WINE" "$CARPETA/fondalia.exe") || falla "el segundo fondalia.exe no termino con 0"
[ "$(xdotool search --onlyvisible --name '^Fondalia$' | wc -l)" -eq 1 ] || falla "hay dos ventanas"
bien "un segundo fondalia.exe trae la primera al frente y termina con 0"
xwininfo -root -tree | grep -qi "fondalia" && bien "la ventana esta en el arbol de X"
[ "$(en_bandeja)" -gt "$bandeja_vacia" ] || falla "el icono no esta en la bandeja"
bien "el icono esta en la bandeja"
# Apply, the button at the right end of the row above the status bar, turns the engine on.
BOTON_DESDE_ABAJO=45  # the status bar and half the button's row, in pixels from the window's bottom
TAREA="$WINEPREFIX/drive_c/windows/system32/tasks/Fondalia"
[ ! -f "$TAREA" ] || falla "la tarea ya estaba antes de Aplicar"
eval "$(xdotool getwindowgeometry --shell "$(ventana_visible)")"
xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - BOTON_DESDE_ABAJO)) click 1
for _ in $(seq 1 120); do
  [ -f "$TAREA" ] && break
  sleep 0.5
done
captura aplicada
[ -f "$TAREA" ] || falla "Aplicar no encendio el motor (no hay tarea): $(tail -5 "$TMP/ventana.txt")"
bien "Aplicar enciende el motor: la tarea esta en el Programador de tareas de Wine"
cerrar

# Japanese.
sed -i 's/"idioma": "es"/"idioma": "ja"/' "$DATOS/config.json"
abrir
captura japones
cerrar
bien "capturas en $CAPTURAS (fresca, usuario, japones)"
