#!/usr/bin/env bash
# Configures, builds and runs every test (after scripts/setup.sh). FONDALIA_WERROR=ON in the
# environment makes any compiler warning fail the build (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler cache where the machine has one: rebuilds of unchanged files (CI on the machine that
# built before, in the same folder: .ci/run builds in a fixed one) come from it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD"
fi
cmake --preset default -DFONDALIA_WERROR="${FONDALIA_WERROR:-OFF}"
cmake --build --preset default
ctest --preset default "$@"
