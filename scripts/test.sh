#!/usr/bin/env bash
# Configures, builds and runs every test (after scripts/setup.sh). FONDALIA_WERROR=ON in the
# environment makes any compiler warning fail the build (CI sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DFONDALIA_WERROR="${FONDALIA_WERROR:-OFF}"
cmake --build --preset default
ctest --preset default "$@"
