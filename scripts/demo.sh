#!/usr/bin/env bash
# Fondalia on bundled sample data: builds the program, starts the sample listening world on
# loopback, and runs engine passes with a temporary home and data folder. One pass while a track
# plays makes the now-playing wallpaper; a few rotation passes make summary wallpapers. No
# account and no network are needed, and the real desktop is left alone: a `poner_fondo` program
# in the temporary data folder only notes what would have been set. With a display it then opens
# the configuration window on the same world.
#
#   scripts/demo.sh                 # build, then the demo
#   SIN_COMPILAR=1 scripts/demo.sh  # use what is already built (BIN, default build/bin)
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
cd "$raiz"
if [[ -z "${SIN_COMPILAR:-}" ]]; then
  cmake --preset default
  cmake --build --preset default
fi
bin=$(cd "${BIN:-build/bin}" && pwd)

demo=$(mktemp -d "${TMPDIR:-/tmp}/fondalia-demo.XXXXXX")
home="$demo/home"
appdata="$demo/appdata"
datos="$appdata/Fondalia"
mkdir -p "$home" "$datos"

# The sample world writes servicios.json (every service -> loopback) into the data folder.
"$bin/fondalia-mundo-falso" --carpeta "$datos" \
  --sonando "Los Faroles del Sur|Marea Baja|Faro Roto" >"$demo/mundo.txt" 2>&1 &
mundo=$!
trap 'kill "$mundo" 2>/dev/null || true; wait "$mundo" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [[ -s "$datos/mundo.url" ]] && break
  sleep 0.1
done
[[ -s "$datos/mundo.url" ]] || { cat "$demo/mundo.txt" >&2; echo "el mundo de muestra no arranco" >&2; exit 1; }
base=$(cat "$datos/mundo.url")

# Instead of the desktop: note each wallpaper; no per-monitor setting.
cat >"$datos/poner_fondo" <<'FIN'
#!/bin/sh
[ "$1" = "--monitores" ] && exit 1
echo "$*" >> "$(dirname "$0")/fondos_puestos.txt"
FIN
chmod +x "$datos/poner_fondo"

config() {  # modo, then the rotation items as a JSON list
  cat >"$datos/config.json" <<FIN
{
  "usuario": "muestra",
  "api_key": "0d3e0d3e0d3e0d3e0d3e0d3e0d3e0d3e",
  "modo": "$1",
  "interrumpir_en": "todos",
  "fuentes": "segoe",
  "idioma": "es",
  "minutos_rotacion": 10,
  "incluidos": $2
}
FIN
}

pasada() {
  env -i HOME="$home" APPDATA="$appdata" PATH="$PATH" LANG=C.UTF-8 "$bin/fondalia" --una-vez
}

echo "== Mundo de muestra en $base"
echo "== Pasada con un tema sonando (modo rotacion_interrumpida)"
config rotacion_interrumpida '[]'
pasada

echo "== Pasadas de rotacion con fondos de resumen"
# One item per pass, so that every kind shows up once (the rotation itself picks at random).
for item in "discos|overall|8" "bandas|12month|4" "sopa_generos|overall|150" "horarios|overall|1"; do
  config rotacion "[\"$item\"]"
  # The rotation is due again at once (the interval would otherwise be 10 minutes).
  if [[ -f "$datos/estado_now_playing.json" ]]; then
    sed -i 's/"ultima_rotacion": *[0-9.eE+-]*/"ultima_rotacion": 0/' "$datos/estado_now_playing.json"
  fi
  pasada
done

echo
echo "Fondos generados:"
find "$home/Pictures/Fondalia" -name '*.jpg' -printf '  %p\n' | sort
echo "Registro: $datos/now_playing.log"
echo "Puestos en el escritorio (simulado): $datos/fondos_puestos.txt"

# With a display, the configuration window on the same sample world (and the same temporary
# home, so nothing of the real session is touched). It lives on in the tray when closed: quit it
# from the tray or the Account menu. SIN_VENTANA=1 skips it.
if [[ -z "${SIN_VENTANA:-}" && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) && -e "$bin/fondalia_ventana.so" ]]; then
  echo
  echo "== Ventana de configuracion (se cierra con Cuenta > Salir o desde la bandeja)"
  mkdir -p -m 700 "$demo/run"
  env -i HOME="$home" APPDATA="$appdata" PATH="$PATH" LANG=C.UTF-8 XDG_RUNTIME_DIR="$demo/run" \
    ${DISPLAY:+DISPLAY="$DISPLAY"} ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$WAYLAND_DISPLAY"} \
    ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} "$bin/fondalia" || true
fi
