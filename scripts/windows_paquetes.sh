#!/usr/bin/env bash
# What a Windows user downloads, made from the Windows build's folder (scripts/windows_carpeta.sh):
#   build-windows/Fondalia-<version>-setup.exe   the installer (NSIS, per user)
#   build-windows/Fondalia-<version>.zip         the same folder, for those who want no installer
#   build-windows/msix/                          the Store package's layout: the folder, the filled
#                                                manifest and the logo pictures under Assets\
# The version is the project's (CMake's project(VERSION)). Packing and signing the Store package
# needs Windows' own tools:
#   makeappx pack /d build-windows\msix /p Fondalia.msix
#   signtool sign /fd SHA256 /a /f <certificate.pfx> Fondalia.msix
#
#   scripts/windows_paquetes.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
CONSTRUIR="${1:-build-windows}"
CARPETA="$CONSTRUIR/Fondalia"
[ -f "$CARPETA/fondalia.exe" ] || scripts/windows_carpeta.sh "$CONSTRUIR"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$CONSTRUIR/CMakeCache.txt")
[ -n "$VERSION" ] || { echo "windows_paquetes: no encuentro la version en $CONSTRUIR" >&2; exit 1; }

# The installer.
INSTALADOR="$CONSTRUIR/Fondalia-$VERSION-setup.exe"
TAMANO_KB=$(du -sk "$CARPETA" | cut -f1)
makensis -V2 -DVERSION="$VERSION" -DCARPETA="$(readlink -f "$CARPETA")" \
  -DSALIDA="$(readlink -f "$CONSTRUIR")/Fondalia-$VERSION-setup.exe" -DTAMANO_KB="$TAMANO_KB" \
  -DICONO="$(readlink -f "$CONSTRUIR/icono.ico")" resources/windows/fondalia.nsi

# The zip: one folder "Fondalia" inside.
ZIP="$CONSTRUIR/Fondalia-$VERSION.zip"
rm -f "$ZIP"
(cd "$CONSTRUIR" && zip -qr -X "Fondalia-$VERSION.zip" Fondalia)

# The Store layout.
MSIX="$CONSTRUIR/msix"
rm -rf "$MSIX"
cp -r "$CARPETA" "$MSIX"
sed -e "s/@VERSION@/$VERSION.0/" -e "s/@PUBLICADOR@/Fondalia/" resources/AppxManifest.xml \
  >"$MSIX/AppxManifest.xml"
# Wine runs the program on drive Z:, the Unix root, so the Unix path reaches it as it is.
scripts/wine_prueba.sh "$CONSTRUIR/bin/fondalia-icono.exe" --msix "$(readlink -f "$MSIX")" >/dev/null 2>&1 || true
if [ ! -f "$MSIX/Assets/StoreLogo.png" ]; then
  echo "windows_paquetes: no pude dibujar los logotipos del paquete de la tienda" >&2
  exit 1
fi

echo "windows_paquetes: $INSTALADOR ($(du -h "$INSTALADOR" | cut -f1)), $ZIP ($(du -h "$ZIP" | cut -f1)), $MSIX"
