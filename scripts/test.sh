#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh           build/      (RelWithDebInfo)
#   scripts/test.sh --asan    build-asan/ (Debug, AddressSanitizer + UBSan)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)

scripts/deps.sh

if [ "${1:-}" = "--asan" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARRY_SANITIZE=ON -DQUARRY_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
  export LSAN_OPTIONS=suppressions=$top/.ci/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  exec scripts/run-tests.sh build-asan -j "$jobs" --timeout 900
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
exec scripts/run-tests.sh build -j "$jobs" --timeout 600
