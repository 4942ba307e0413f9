#!/usr/bin/env bash
# Process time (user + sys) of `fondalia --una-vez` when the rotation interval has not passed yet,
# i.e. the cost of a scheduled pass that has nothing to do. Goal: <= 20 ms.
#   bench/pasada_vacia.sh [path/to/fondalia] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
programa="${1:-build/bin/fondalia}"
veces="${2:-20}"
[ -x "$programa" ] || { echo "no encuentro $programa (compile primero)" >&2; exit 1; }

raiz="$(mktemp -d)"
xvfb=""
trap 'rm -rf "$raiz"; [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null' EXIT
# A pass stops before anything else when it finds no graphical session: without one, a virtual
# X server of its own.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  Xvfb -displayfd 3 -noreset -nolisten tcp 3>"$raiz/pantalla" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$raiz/pantalla" ] && break; sleep 0.1; done
  [ -s "$raiz/pantalla" ] || { echo "no pude iniciar Xvfb" >&2; exit 1; }
  export DISPLAY=":$(cat "$raiz/pantalla")"
fi
datos="$raiz/appdata/Fondalia"
mkdir -p "$datos" "$raiz/home"
# Rotation only (no listening service asked) and a rotation a moment ago: the pass only loads the
# configuration and the state and stops.
printf '{"modo": "rotacion", "minutos_rotacion": 10}' >"$datos/config.json"
printf '{"ultima_rotacion": %s}' "$(date +%s)" >"$datos/estado_now_playing.json"

# CPU time of the children from getrusage: microsecond resolution, unlike /usr/bin/time's 10 ms.
env -u XDG_DATA_HOME APPDATA="$raiz/appdata" HOME="$raiz/home" python3 - "$programa" "$veces" <<'PY'
import resource, subprocess, sys
programa, veces = sys.argv[1], int(sys.argv[2])
tiempos = []
for _ in range(veces):
    antes = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([programa, "--una-vez"], stdout=subprocess.DEVNULL, check=True)
    despues = resource.getrusage(resource.RUSAGE_CHILDREN)
    tiempos.append((despues.ru_utime - antes.ru_utime + despues.ru_stime - antes.ru_stime) * 1000)
tiempos.sort()
print(f"pasada sin nada que hacer ({veces} corridas): mediana {tiempos[len(tiempos) // 2]:.1f} ms, "
      f"minima {tiempos[0]:.1f} ms, maxima {tiempos[-1]:.1f} ms de CPU (user+sys); objetivo <= 20 ms")
PY
[ ! -s "$datos/now_playing.log" ] || { echo "la pasada hizo algo:" >&2; cat "$datos/now_playing.log" >&2; exit 1; }
