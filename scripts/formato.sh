#!/usr/bin/env bash
# Formats the C++ sources that git tracks with clang-format (.clang-format at the root).
#   scripts/formato.sh            rewrites every file in place
#   scripts/formato.sh --check    changes nothing; lists the files that differ, fails if any do
#   scripts/formato.sh [--check] FILE...   the same for the given files only
# CLANG_FORMAT names another clang-format binary.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"
comprobar=0
if [ "${1:-}" = "--check" ]; then
  comprobar=1
  shift
fi

if [ $# -gt 0 ]; then
  archivos=("$@")
else
  mapfile -t archivos < <(git ls-files -- '*.cpp' '*.hpp' '*.h' ':!tests/fixtures/**')
fi

if [ "$comprobar" = 0 ]; then
  "$CLANG_FORMAT" -i --style=file "${archivos[@]}"
  exit 0
fi

distintos=0
for f in "${archivos[@]}"; do
  if ! "$CLANG_FORMAT" --style=file "$f" | cmp -s - "$f"; then
    echo "$f"
    distintos=$((distintos + 1))
  fi
done
if [ "$distintos" -gt 0 ]; then
  echo "formato: $distintos archivos difieren de .clang-format (scripts/formato.sh los arregla)" >&2
  exit 1
fi
echo "formato: bien"
