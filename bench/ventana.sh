#!/usr/bin/env bash
# The configuration window's speed on a virtual X server: process start to first painted window
# (goal <= 0.5 s, 57 items) and the rebuild after a language change (goal <= 150 ms); then the
# real program's start in window mode (module load included) until its window is mapped.
#   bench/ventana.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build}/bin"
veces="${2:-5}"
[ -x "$bin/ventana_bench" ] || { echo "no encuentro $bin/ventana_bench (compile primero)" >&2; exit 1; }
pantalla=""
for n in $(seq 140 199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { pantalla=":$n"; break; }
done
Xvfb "$pantalla" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
raiz="$(mktemp -d)"
trap 'kill $xvfb 2>/dev/null; rm -rf "$raiz"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${pantalla#:}" ] && break; sleep 0.1; done
export DISPLAY="$pantalla" QT_QPA_PLATFORM=xcb
for _ in $(seq "$veces"); do
  "$bin/ventana_bench" "$(date +%s%N)" 10
done
# The program itself: window mode opens the module; time until the window is mapped.
mkdir -p "$raiz/appdata/Fondalia" "$raiz/home"
printf '{"idioma": "en", "usuario": "ana"}' >"$raiz/appdata/Fondalia/config.json"
for _ in $(seq "$veces"); do
  t0=$(date +%s%N)
  APPDATA="$raiz/appdata" HOME="$raiz/home" "$bin/fondalia" >/dev/null 2>&1 &
  programa=$!
  xdotool search --sync --onlyvisible --name '^Fondalia$' >/dev/null
  t1=$(date +%s%N)
  kill $programa; wait $programa 2>/dev/null || true
  echo "fondalia (ventana, con el modulo): $(( (t1 - t0) / 1000000 )) ms hasta la ventana visible"
done
