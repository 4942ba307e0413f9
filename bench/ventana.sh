#!/usr/bin/env bash
# The configuration window's speed on a virtual X server: process start to first painted window
# (goal <= 0.35 s, 57 items) and the rebuild after a language change (goal <= 80 ms). Without a
# session bus (as here) Qt starts one through dbus-launch, which a desktop session never pays:
# the runs are made both ways.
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
  echo "con dbus-launch:"
  "$bin/ventana_bench" "$(date +%s%N)" 10 2>/dev/null
  echo "con un bus de sesion (ninguno que arrancar):"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$raiz/sin_bus" "$bin/ventana_bench" "$(date +%s%N)" 10 2>/dev/null
done
