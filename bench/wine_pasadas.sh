#!/usr/bin/env bash
# The Windows program under Wine against the Linux build, run side by side on the same sample world
# (wall time per pass, medians; the runs alternate so that both see the same machine load):
#   - vacia: a rotation pass whose interval has not passed yet (loads configuration and state, stops);
#   - nueva: a now-playing pass that composes, saves and sets the wallpaper of the playing track,
#     with its album and cover cached (the state and the wallpaper are removed before each run).
# Wine's server is kept running between passes, as on a desktop where Wine is in use.
#   bench/wine_pasadas.sh [windows build folder] [linux bin folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR=$(readlink -f "${1:-build-windows}")
LINUX_BIN=$(readlink -f "${2:-build/bin}")
VECES="${3:-10}"
CARPETA="$CONSTRUIR/Fondalia"
[ -f "$CARPETA/fondalia.exe" ] || { echo "falta $CARPETA (scripts/windows_carpeta.sh)" >&2; exit 1; }
[ -x "$LINUX_BIN/fondalia" ] || { echo "falta $LINUX_BIN/fondalia" >&2; exit 1; }
. scripts/wine_comun.sh
unset DISPLAY WAYLAND_DISPLAY
preparar_wine
arrancar_mundo "$LINUX_BIN"
wineserver -w
wineserver -p

# The Linux build's own data folder, with the same services and a setter that accepts everything.
LDATOS="$TMP/linux/appdata/Fondalia"
mkdir -p "$LDATOS" "$TMP/linux/home"
cp "$DATOS/servicios.json" "$LDATOS/"
printf '#!/bin/sh\nexit 0\n' >"$LDATOS/poner_fondo"
chmod +x "$LDATOS/poner_fondo"

# One pass of each kind on each side first: the album's metadata and cover go into the caches.
config rotacion_interrumpida '[]'
cp "$DATOS/config.json" "$LDATOS/"
(cd "$TMP" && "$WINE" "$CARPETA/fondalia.exe" --una-vez >/dev/null 2>&1) || falla "primera pasada en Wine"
env -u XDG_DATA_HOME APPDATA="$TMP/linux/appdata" HOME="$TMP/linux/home" "$LINUX_BIN/fondalia" --una-vez \
  >/dev/null 2>&1 || falla "primera pasada en Linux"

python3 - "$VECES" "$TMP" "$DATOS" "$LDATOS" "$FOTOS" "$WINE" "$CARPETA/fondalia.exe" \
  "$LINUX_BIN/fondalia" <<'PY'
import os, shutil, statistics, subprocess, sys, time
veces, tmp, wdatos, ldatos, wfotos, wine, exe, linux = sys.argv[1:]
veces = int(veces)
lhome = os.path.join(tmp, "linux", "home")
lenv = {k: v for k, v in os.environ.items() if k != "XDG_DATA_HOME"}
lenv.update(APPDATA=os.path.join(tmp, "linux", "appdata"), HOME=lhome)
lados = {
    "linux": (lambda: subprocess.run([linux, "--una-vez"], env=lenv, cwd=tmp,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
              ldatos, os.path.join(lhome, "Pictures")),
    "wine": (lambda: subprocess.run([wine, exe, "--una-vez"], cwd=tmp,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL),
             wdatos, wfotos),
}
config_rotacion = '{"usuario": "muestra", "modo": "rotacion", "minutos_rotacion": 10, "incluidos": []}'
config_sonando = open(os.path.join(wdatos, "config.json")).read()

def preparar(tipo, datos, fotos):
    estado = os.path.join(datos, "estado_now_playing.json")
    if tipo == "vacia":
        open(os.path.join(datos, "config.json"), "w").write(config_rotacion)
        open(estado, "w").write('{"ultima_rotacion": %d}' % int(time.time()))
    else:
        open(os.path.join(datos, "config.json"), "w").write(config_sonando)
        if os.path.exists(estado):
            os.remove(estado)
        shutil.rmtree(os.path.join(fotos, "Fondalia", "sonando"), ignore_errors=True)

tiempos = {(t, l): [] for t in ("vacia", "nueva") for l in lados}
for _ in range(veces):
    for tipo in ("vacia", "nueva"):
        for lado, (correr, datos, fotos) in lados.items():
            preparar(tipo, datos, fotos)
            t0 = time.perf_counter()
            r = correr()
            tiempos[(tipo, lado)].append(time.perf_counter() - t0)
            if r.returncode != 0:
                sys.exit(f"la pasada {tipo} en {lado} termino con {r.returncode}")
            if tipo == "nueva" and not os.path.isdir(os.path.join(fotos, "Fondalia", "sonando")):
                sys.exit(f"la pasada nueva en {lado} no hizo el fondo")
for tipo in ("vacia", "nueva"):
    l = statistics.median(tiempos[(tipo, "linux")])
    w = statistics.median(tiempos[(tipo, "wine")])
    print(f"pasada {tipo} ({veces} corridas, mediana de tiempo real): Linux {l * 1000:.0f} ms, "
          f"Wine {w * 1000:.0f} ms, Wine/Linux {w / l:.2f}")
PY
