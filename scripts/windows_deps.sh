#!/usr/bin/env bash
# Builds, for 64-bit Windows (x86_64-w64-mingw32, Debian's mingw-w64 with posix threads), every
# library the Windows program links, from Debian's own source packages at the versions this
# machine's Linux build uses: libpng, libjpeg-turbo, FreeType, HarfBuzz, GoogleTest, libcurl
# (Schannel, the system's TLS), ICU and Qt 6 base. zlib is Debian's own mingw-w64 build; the
# header-only libraries come from the installed Debian packages.
#
# Everything goes into one prefix outside the work tree, keyed by the source versions and the
# toolchain: ~/.cache/fondalia/windows-<key>, with ~/.cache/fondalia/windows pointing at it (the
# `windows` CMake preset reads that name). Each library leaves a stamp of its version and recipe;
# a library whose stamp matches is not built again, so a complete prefix makes this a no-op.
# Each library is printed as it starts, with its time when done; its full output goes to
# ~/.cache/fondalia/registros/<library>.log.
#
#   scripts/windows_deps.sh                 every library that is not built yet
#   scripts/windows_deps.sh qt6-base ...    only these (the source package names below)
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
CACHE="${FONDALIA_CACHE:-$HOME/.cache/fondalia}"
TAREAS="${FONDALIA_TAREAS:-$(nproc)}"
TRIPLETE=x86_64-w64-mingw32
CADENA="$RAIZ/cmake/mingw-w64-windows.cmake"

# Source package -> the installed binary package whose source version the Linux build uses.
BIBLIOTECAS=(libpng1.6 libjpeg-turbo freetype harfbuzz googletest curl icu qt6-base)
# cpp-httplib is header-only upstream, but Debian installs it split (declarations in the header,
# the code in a shared library): its source package's own whole header goes into the prefix. It
# is outside the key (headers only; a change of version rebuilds only it).
CABECERAS=(cpp-httplib)
declare -A BINARIO=(
  [cpp-httplib]=libcpp-httplib-dev
  [libpng1.6]=libpng-dev [libjpeg-turbo]=libjpeg62-turbo-dev [freetype]=libfreetype-dev
  [harfbuzz]=libharfbuzz-dev [googletest]=libgtest-dev [curl]=libcurl4-openssl-dev
  [icu]=libicu-dev [qt6-base]=qt6-base-dev
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

mkdir -p "$CACHE"

fuentes_debian() {
  # A deb-src entry for each Debian archive and suite the machine's apt sources already use.
  local lista=/etc/apt/sources.list.d/fondalia-fuentes.sources
  [ -f "$lista" ] && return
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Keep the stanzas that are Debian's own archives, as deb-src.
    awk 'BEGIN { RS=""; ORS="\n\n" }
         /URIs:[^\n]*debian\.org/ && /Types:[^\n]*deb/ {
           gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*debian\.org.*\)$/deb-src \1/p' /etc/apt/sources.list >"${lista%.sources}.list.tmp"
    if [ -s "${lista%.sources}.list.tmp" ]; then
      $SUDO mv "${lista%.sources}.list.tmp" /etc/apt/sources.list.d/fondalia-fuentes.list
    else
      rm -f "${lista%.sources}.list.tmp"
    fi
  fi
  $SUDO install -m 644 "$tmp" "$lista"
  rm -f "$tmp"
  $SUDO apt-get update -qq
}


version_instalada() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
    echo "windows_deps: falta el paquete $1 (scripts/setup.sh)" >&2
    exit 1
  }
}

# The source version to build for `b`: the installed one when the archive still serves it, else
# the archive's newest revision of the same upstream version that it serves (security updates
# replace revisions while a machine may keep an older binary, and a mirror may list a revision
# it cannot serve yet). The chosen source is downloaded into $DESCARGAS/b.
resolver_version() {
  local b=$1 instalada aguas v
  instalada=$(version_instalada "${BINARIO[$b]}")
  aguas=${instalada%-*}
  local candidatas=("$instalada")
  while read -r v; do
    [ "${v%-*}" = "$aguas" ] && [ "$v" != "$instalada" ] && candidatas+=("$v")
  done < <(apt-cache showsrc "$b" 2>/dev/null | sed -n 's/^Version: //p' | sort -r -V)
  for v in "${candidatas[@]}"; do
    rm -rf "$DESCARGAS/$b"
    mkdir -p "$DESCARGAS/$b"
    if (cd "$DESCARGAS/$b" && apt-get source --download-only -qq "$b=$v") >/dev/null 2>&1; then
      echo "$v"
      return
    fi
  done
  echo "windows_deps: el archivo no sirve fuentes de $b $aguas" >&2
  exit 1
}

# Work folders (sources, builds): FONDALIA_OBRA puts them elsewhere.
TRABAJO="${FONDALIA_OBRA:-$CACHE}"
DESCARGAS="$TRABAJO/descargas"
mkdir -p "$CACHE"
fuentes_debian
# The versions chosen for what is installed are remembered, so that a warm run asks nothing of
# the network.
instaladas=""
for b in "${BIBLIOTECAS[@]}"; do instaladas+="$b=$(version_instalada "${BINARIO[$b]}");"; done
ELEGIDAS="$CACHE/versiones-$(printf '%s' "$instaladas" | sha256sum | cut -c1-12)"
declare -A VERSION
if [ -f "$ELEGIDAS" ]; then
  while IFS='=' read -r b v; do VERSION[$b]=$v; done <"$ELEGIDAS"
fi
for b in "${BIBLIOTECAS[@]}" "${CABECERAS[@]}"; do
  [ -n "${VERSION[$b]:-}" ] || VERSION[$b]=$(resolver_version "$b")
done
for b in "${BIBLIOTECAS[@]}" "${CABECERAS[@]}"; do echo "$b=${VERSION[$b]}"; done >"$ELEGIDAS"
firma=""
for b in "${BIBLIOTECAS[@]}"; do firma+="$b=${VERSION[$b]};"; done
firma+="zlib=$(version_instalada libz-mingw-w64-dev);"
firma+="gcc=$($TRIPLETE-gcc-posix -dumpfullversion);binutils=$(version_instalada binutils-mingw-w64-x86-64);"
firma+="crt=$(version_instalada mingw-w64-x86-64-dev)"
CLAVE=$(printf '%s' "$firma" | sha256sum | cut -c1-12)
PREFIJO="$CACHE/windows-$CLAVE"
OBRA="$TRABAJO/obra"
REGISTROS="$CACHE/registros"
mkdir -p "$PREFIJO/bin" "$PREFIJO/.sellos" "$OBRA" "$REGISTROS"
ln -sfn "windows-$CLAVE" "$CACHE/windows"
export FONDALIA_WIN_PREFIJO="$PREFIJO"

# A library's stamp: its source version, the text of the function that builds it and our patches
# to it (scripts/parches/<library>-*.patch).
parches_de() { compgen -G "$RAIZ/scripts/parches/$1-*.patch" | sort || true; }
sello_de() {
  {
    printf '%s\n%s\n' "${VERSION[$1]}" "$(declare -f "construir_${1//[.-]/_}")"
    parches_de "$1" | while read -r p; do cat "$p"; done
  } | sha256sum | cut -c1-16
}
hecha() { [ -f "$PREFIJO/.sellos/$1" ] && [ "$(cat "$PREFIJO/.sellos/$1")" = "$(sello_de "$1")" ]; }

# ---------------------------------------------------------------------------------------------
# Sources: Debian's source packages, at the versions chosen above.

# Unpacks the source package `b` at its version (Debian's patches applied) and prints its folder.
fuente() {
  local b=$1 dir="$OBRA/fuente-$1" dsc
  rm -rf "$dir"
  mkdir -p "$dir"
  dsc="$DESCARGAS/$b/${b}_${VERSION[$b]#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    rm -rf "$DESCARGAS/$b"
    mkdir -p "$DESCARGAS/$b"
    (cd "$DESCARGAS/$b" && apt-get source --download-only -qq "$b=${VERSION[$b]}") >>"$REGISTROS/$b.log" 2>&1
  fi
  dpkg-source -x "$dsc" "$dir/fuente" >>"$REGISTROS/$b.log" 2>&1
  # Our own smallest changes, each with why at its top, over Debian's.
  local p
  for p in $(parches_de "$b"); do
    patch -d "$dir/fuente" -p1 --forward <"$p" >>"$REGISTROS/$b.log" 2>&1 || {
      echo "windows_deps: $p no se aplica" >&2
      return 1
    }
  done
  echo "$dir/fuente"
}

cmake_cruzado() {
  local fuente=$1 obra=$2
  shift 2
  cmake -S "$fuente" -B "$obra" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$CADENA" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIJO" "$@"
  cmake --build "$obra" -j "$TAREAS"
  cmake --install "$obra"
}

# ---------------------------------------------------------------------------------------------
# One function per library: builds it from its unpacked source folder ($1) in $2.

construir_cpp_httplib() {
  mkdir -p "$PREFIJO/include"
  install -m 644 "$1/httplib.h" "$PREFIJO/include/httplib.h"
}

construir_libpng1_6() {
  cmake_cruzado "$1" "$2" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

construir_libjpeg_turbo() {
  # SIMD through nasm, as Debian builds it.
  cmake_cruzado "$1" "$2" -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
}

construir_freetype() {
  # PNG for colour emoji (CBDT), zlib for compressed fonts; HarfBuzz is used beside it, not inside.
  cmake_cruzado "$1" "$2" -DBUILD_SHARED_LIBS=ON -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
}

construir_harfbuzz() {
  cmake_cruzado "$1" "$2" -DBUILD_SHARED_LIBS=ON -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DHB_BUILD_TESTS=OFF
}

construir_googletest() {
  cmake_cruzado "$1" "$2" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -DBUILD_SHARED_LIBS=OFF
}

construir_curl() {
  # Schannel: Windows' own TLS and certificate store. HTTP/1.1, gzip/deflate through zlib.
  cmake_cruzado "$1" "$2" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_NGHTTP2=OFF -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF
}

construir_icu() {
  # ICU's data and tools are built by programs that run during the build: a host build of the
  # same source provides them.
  local anfitrion="$2/anfitrion" cruzado="$2/cruzado"
  mkdir -p "$anfitrion" "$cruzado"
  (cd "$anfitrion" && "$1/source/configure" --disable-tests --disable-samples --disable-extras \
    && make -j "$TAREAS")
  (cd "$cruzado" && "$1/source/configure" --host=$TRIPLETE --with-cross-build="$anfitrion" \
    --prefix="$PREFIJO" --disable-tests --disable-samples --disable-extras \
    CC=$TRIPLETE-gcc-posix CXX=$TRIPLETE-g++-posix AR=$TRIPLETE-ar RANLIB=$TRIPLETE-ranlib \
    && make -j "$TAREAS" && make install)
  # ICU's mingw install leaves its DLLs under lib/; programs find them under bin/.
  find "$PREFIJO/lib" -maxdepth 1 -name 'icu*.dll' -exec mv -f {} "$PREFIJO/bin/" \;
}

construir_qt6_base() {
  # Core, Gui, Widgets, Test, the Windows platform plugin and style. The host tools (moc, rcc,
  # uic) are Debian's qt6-base-dev-tools of the same version. Bundled zlib, PNG, FreeType,
  # HarfBuzz, PCRE2 and double-conversion keep Qt's DLLs free of ours. The tablet header is
  # removed from Debian's source, hence no tablet events; OpenGL stays (dynamic): the Windows
  # platform plugin does not build without it in this version.
  cmake_cruzado "$1" "$2" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON -DFEATURE_tabletevent=OFF \
    -DFEATURE_icu=OFF -DFEATURE_openssl=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF
}

# ---------------------------------------------------------------------------------------------

pedidas=("$@")
[ ${#pedidas[@]} -gt 0 ] || pedidas=("${CABECERAS[@]}" "${BIBLIOTECAS[@]}")
faltan=()
for b in "${pedidas[@]}"; do
  [ -n "${BINARIO[$b]:-}" ] || { echo "windows_deps: no conozco $b" >&2; exit 1; }
  hecha "$b" || faltan+=("$b")
done
if [ ${#faltan[@]} -eq 0 ]; then
  echo "windows_deps: $PREFIJO completo"
  exit 0
fi
echo "windows_deps: prefijo $PREFIJO; por construir: ${faltan[*]}"

# zlib comes built from Debian (libz-mingw-w64-dev); its DLL goes beside the others.
cp -f /usr/$TRIPLETE/lib/zlib1.dll "$PREFIJO/bin/"

total=$SECONDS
for b in "${faltan[@]}"; do
  # One build of a library at a time: a second run (CI while a background build goes on) waits
  # for the first and then finds the library done.
  exec 9>"$CACHE/.cerrojo-$b"
  if ! flock -n 9; then
    echo "windows_deps: $b se esta construyendo en otro proceso; espero"
    flock 9
  fi
  if hecha "$b"; then
    exec 9>&-
    continue
  fi
  inicio=$SECONDS
  echo "windows_deps: $b ${VERSION[$b]} ..."
  : >"$REGISTROS/$b.log"
  obra="$OBRA/obra-$b"
  rm -rf "$obra"
  if ! { dir=$(fuente "$b") && [ -n "$dir" ] &&
    "construir_${b//[.-]/_}" "$dir" "$obra" >>"$REGISTROS/$b.log" 2>&1; }; then
    echo "windows_deps: $b fallo; ultimas lineas de $REGISTROS/$b.log:" >&2
    tail -30 "$REGISTROS/$b.log" >&2
    exit 1
  fi
  sello_de "$b" >"$PREFIJO/.sellos/$b"
  rm -rf "$obra" "$OBRA/fuente-$b" "$DESCARGAS/$b"
  echo "windows_deps: $b listo en $((SECONDS - inicio)) s"
  exec 9>&-
done
echo "windows_deps: todo en $((SECONDS - total)) s, en $PREFIJO"
