#!/usr/bin/env bash
# Rendering agrees across systems: the same inputs (the sample world, one track playing, one
# summary item at a time) through the Linux build and through the Windows build under Wine give
# wallpapers within 50 dB PSNR of each other (summary wallpapers apart from their random grain).
# The font files the Linux build uses are in the Wine prefix's fonts folder under the Windows file
# names (scripts/wine_fuentes.sh), so that both builds draw with the same faces.
#
#   scripts/windows_iguales.sh [windows build folder] [linux bin folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR=$(readlink -f "${1:-build-windows}")
LINUX_BIN=$(readlink -f "${2:-build/bin}")
CARPETA="$CONSTRUIR/Fondalia"
. scripts/wine_comun.sh
unset DISPLAY WAYLAND_DISPLAY
preparar_wine
arrancar_mundo "$LINUX_BIN"

# preparar_wine put the Linux build's font files under the Windows names into the prefix.

# The Linux build: the same world, a data folder of its own, a wallpaper setter that only notes.
LINUX="$TMP/linux"
mkdir -p "$LINUX/home" "$LINUX/appdata/Fondalia"
cp "$DATOS/servicios.json" "$LINUX/appdata/Fondalia/"
printf '#!/bin/sh\n[ "$1" = "--monitores" ] && exit 1\nexit 0\n' >"$LINUX/appdata/Fondalia/poner_fondo"
chmod +x "$LINUX/appdata/Fondalia/poner_fondo"

pasada_linux() {
  cp "$DATOS/config.json" "$LINUX/appdata/Fondalia/config.json"
  env -i HOME="$LINUX/home" APPDATA="$LINUX/appdata" PATH="$PATH" LANG=C.UTF-8 \
    "$LINUX_BIN/fondalia" --una-vez >/dev/null 2>&1 || falla "pasada de Linux"
}
pasada_windows() {
  (cd "$TMP" && timeout 600 "$WINE" "$CARPETA/fondalia.exe" --una-vez >/dev/null 2>&1) ||
    falla "pasada de Windows"
}
reiniciar_rotacion() {
  for e in "$DATOS/estado_now_playing.json" "$LINUX/appdata/Fondalia/estado_now_playing.json"; do
    [ -f "$e" ] && sed -i 's/"ultima_rotacion": *[0-9.eE+-]*/"ultima_rotacion": 0/' "$e"
  done
}
ultimo() { find "$1" -name '*.jpg' -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-; }
comparar() {  # what, Linux file, Windows file [grano]
  [ -f "$2" ] && [ -f "$3" ] || falla "$1: falta un fondo (Linux: '$2', Windows: '$3')"
  local psnr escala=100%
  # Summary wallpapers get a film grain drawn anew on every pass (on either system): those are
  # compared as means of 16x16 blocks, where the grain averages out and what is drawn does not.
  [ "${4:-}" = grano ] && escala=6.25%
  # Copies with plain names: ImageMagick reads "[...]" in a file name as a frame selection.
  cp "$2" "$TMP/linux.jpg"
  cp "$3" "$TMP/windows.jpg"
  convert "$TMP/linux.jpg" -filter box -resize "$escala" "$TMP/linux.png"
  convert "$TMP/windows.jpg" -filter box -resize "$escala" "$TMP/windows.png"
  psnr=$(compare -metric PSNR "$TMP/linux.png" "$TMP/windows.png" /dev/null 2>&1 || true)
  if [ "$psnr" = "inf" ] || awk -v p="$psnr" 'BEGIN { exit !(p + 0 >= 50) }'; then
    bien "$1: PSNR $psnr dB${4:+ (sin el grano)}"
  else
    falla "$1: PSNR $psnr dB, menos de 50"
  fi
}

config rotacion_interrumpida '[]'
pasada_linux
pasada_windows
comparar "fondo de lo que suena" "$(ultimo "$LINUX/home/Pictures/Fondalia/sonando")" \
  "$(ultimo "$FOTOS/Fondalia/sonando")"
for item in "discos|overall|8" "horarios|overall|1"; do
  config rotacion "[\"$item\"]"
  reiniciar_rotacion
  pasada_linux
  pasada_windows
  comparar "$item" "$(ultimo "$LINUX/home/Pictures/Fondalia/resumen")" \
    "$(ultimo "$FOTOS/Fondalia/resumen")" grano
done
