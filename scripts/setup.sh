#!/usr/bin/env bash
# Installs every Debian package Fondalia needs to build, test and run. Safe to run again.
set -euo pipefail

PAQUETES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang-format ccache
  # libraries
  libcurl4-openssl-dev nlohmann-json3-dev libicu-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libcpp-httplib-dev libssl-dev libsecret-1-dev
  # the local players' bus (MPRIS); the library itself is opened at run time
  libdbus-1-dev
  qt6-base-dev libgl-dev
  # Qt's own buttons and dialogs (Yes/No, Cancel) in the interface language
  qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  # desktop: X11 test display, wallpaper tools, screenshots
  xvfb x11-xserver-utils x11-apps feh imagemagick xdotool dbus-x11
  # the window's tray icon under test: a tray host, and Xlib to read the test display
  trayer libx11-dev
  # checking the Debian package
  lintian
  # engine life on Linux: systemd-analyze and desktop-file-validate check the units and entries
  systemd desktop-file-utils
  # Windows layer: cross compiler and Wine to run its tests
  g++-mingw-w64-x86-64 wine wine64
  # Wine's own faces (Tahoma for the dialog font, Marlett for window controls): without them
  # Windows programs that draw text with GDI find only bitmap faces
  fonts-wine
  # the Windows program's libraries, built from Debian's sources (scripts/windows_deps.sh), and
  # its installer and zip
  dpkg-dev nasm libz-mingw-w64-dev qt6-base-dev-tools nsis zip
  # fonts for the typeface sets
  fonts-noto-core fonts-noto-extra fonts-noto-cjk fonts-open-sans fonts-roboto-slab
  fonts-ebgaramond fonts-dejavu-core fonts-liberation2 fonts-lato fonts-noto-color-emoji
  # reference images and icon checks; Inter for the Pillow peer of the benchmarks
  # (../shared/bench/pillow_componer.py)
  python3 python3-pil icoutils fonts-inter
)

faltan=()
for p in "${PAQUETES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltan+=("$p")
done

if [ ${#faltan[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi
