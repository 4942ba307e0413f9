#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (preset asan):
# any memory error, leak or undefined behaviour fails the test that hit it. Benchmarks are not
# built (they time, they do not test). Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# A compiler cache where the machine has one: rebuilds of unchanged files (CI on the machine that
# built before, in the same folder: .ci/run builds in a fixed one) come from it.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD"
fi
cmake --preset asan -DFONDALIA_BENCH=OFF
cmake --build --preset asan
# No strict_string_checks: libxkbcommon (under Qt's X11 platform) strndup()s names that are not
# NUL-terminated, which is valid C but what that option reports.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside system libraries that we cannot mend (each one explained in the file).
export LSAN_OPTIONS="suppressions=$PWD/scripts/fugas_ajenas.supp:print_suppressions=0"
ctest --preset asan "$@"
