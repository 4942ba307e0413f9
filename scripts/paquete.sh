#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it: the files a user needs are in it
# (program, window module when built, catalogue, link, menu entry, icons, docs), it depends on the
# font packages of the typeface sets, the menu entry validates, and lintian (when installed) finds
# nothing.
#
#   scripts/paquete.sh [BUILD_DIR]     # default build/
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
construido=$(cd "${1:-$raiz/build}" && pwd)
salida=$(mktemp -d)
trap 'rm -rf "$salida"' EXIT

(cd "$construido" && cpack -B "$salida" >/dev/null)
deb=$(ls "$salida"/fondalia_*.deb)
contenido=$(dpkg-deb -c "$deb" | awk '{print $6}')

faltan=0
for f in ./usr/lib/fondalia/fondalia ./usr/lib/fondalia/fondalia-escucha ./usr/bin/fondalia \
         ./usr/lib/fondalia/idiomas/es.json \
         ./usr/lib/fondalia/idiomas/zh.json ./usr/share/applications/fondalia.desktop \
         ./usr/share/icons/hicolor/256x256/apps/fondalia.png ./usr/share/doc/fondalia/copyright \
         ./usr/share/man/man1/fondalia.1.gz; do
  grep -qx "$f" <<<"$contenido" || { echo "paquete: falta $f" >&2; faltan=1; }
done
if [[ -e "$construido/bin/fondalia_ventana.so" ]]; then
  grep -qx ./usr/lib/fondalia/fondalia_ventana.so <<<"$contenido" ||
    { echo "paquete: falta la ventana" >&2; faltan=1; }
fi
# The font packages of the typeface sets and of the fallback faces.
depende=$(dpkg-deb -f "$deb" Depends)
for p in fonts-open-sans fonts-roboto-slab fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji \
         fonts-dejavu-core fonts-dejavu-extra; do
  grep -Eq "(^|, )$p(,| |$)" <<<"$depende" || { echo "paquete: no depende de $p" >&2; faltan=1; }
done
[[ $faltan -eq 0 ]] || exit 1

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$raiz/resources/linux/fondalia.desktop"
fi
if command -v lintian >/dev/null; then
  informe=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
  if [[ -n "$informe" ]]; then
    echo "$informe" >&2
    exit 1
  fi
fi
echo "paquete: bien ($(basename "$deb"))"
