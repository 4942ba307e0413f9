#!/usr/bin/env bash
# Configures, builds and runs every test (after scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default
cmake --build --preset default
ctest --preset default "$@"
