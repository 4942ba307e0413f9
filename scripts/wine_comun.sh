# Shared by the scripts that run the Windows program under Wine as a user would (sourced, not
# run): a fresh Wine prefix with a home of its own, the sample world on 127.0.0.1 writing its
# servicios.json into the Wine user's %APPDATA%\Fondalia, config.json, and the checks' output.
#   preparar_wine           sets TMP, HOME, WINEPREFIX, USUARIO, ROAMING, DATOS, FOTOS
#   arrancar_mundo BIN      starts BIN/fondalia-mundo-falso with a track playing
#   config MODO ITEMS       writes config.json (ITEMS: the rotation items as a JSON list)
#   falla TEXT / bien TEXT  the checks' output (falla ends the script)
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
mundo=""

terminar_wine() {
  [ -n "$mundo" ] && kill "$mundo" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -n "${TMP:-}" ] && rm -rf "$TMP"
}

falla() {
  echo "$(basename "$0" .sh): FALLA: $*" >&2
  [ -f "${DATOS:-/nonexistent}/now_playing.log" ] && tail -20 "$DATOS/now_playing.log" >&2
  exit 1
}
bien() { echo "$(basename "$0" .sh): bien: $*"; }

preparar_wine() {
  TMP=$(mktemp -d "${TMPDIR:-/tmp}/fondalia-wine.XXXXXX")
  trap terminar_wine EXIT
  # A home of its own: Wine links the user's Pictures and Desktop to folders of $HOME.
  export HOME="$TMP/home" WINEPREFIX="$TMP/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH
  mkdir -p "$HOME"
  env -u DISPLAY "$WINE" wineboot -i >/dev/null 2>&1 || true
  # A fresh prefix goes on settling after wineboot returns (its services database stays locked
  # and a service asked for then, such as the Task Scheduler, times out): wait for it to finish.
  wineserver -w
  # The typeface sets' files under their Windows names: the pass draws as on a Windows with
  # its fonts (Wine brings none).
  scripts/wine_fuentes.sh "$WINEPREFIX"
  USUARIO=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
  ROAMING="$USUARIO/AppData/Roaming"
  DATOS="$ROAMING/Fondalia"
  mkdir -p "$DATOS"
  # Wine's own Pictures folder for the user, whatever it links to.
  mkdir -p "$USUARIO/Pictures"
  FOTOS=$(readlink -f "$USUARIO/Pictures")
}

arrancar_mundo() {
  "$1/fondalia-mundo-falso" --carpeta "$DATOS" \
    --sonando "Los Faroles del Sur|Marea Baja|Faro Roto" >"$TMP/mundo.txt" 2>&1 &
  mundo=$!
  for _ in $(seq 1 100); do
    [ -s "$DATOS/mundo.url" ] && return
    sleep 0.1
  done
  falla "el mundo de muestra no arranco: $(cat "$TMP/mundo.txt")"
}

config() {
  printf '{"usuario": "muestra", "modo": "%s", "interrumpir_en": "todos", "fuentes": "segoe",
  "idioma": "es", "minutos_rotacion": 10, "incluidos": %s}\n' "$1" "$2" >"$DATOS/config.json"
}
