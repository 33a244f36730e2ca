#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh           build/      (RelWithDebInfo)
#   scripts/test.sh --asan    build-asan/ (Debug, AddressSanitizer + UBSan, the
#                             sandbox store on), then
#                             build-tsan/ (Debug, ThreadSanitizer: the HTTP and
#                             network-worker tests only)
set -euo pipefail
# Links resolved, and a cd that prints nothing with CDPATH set.
top=$(dirname -- "$(dirname -- "$(readlink -f -- "$0")")")
cd -P -- "$top" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL, as CMake reads it, limits the jobs of the
# builds and of the test runs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

scripts/deps.sh --tests

if [ "${1:-}" = "--asan" ]; then
  # With the sandbox store, so that the store's own files are tested through
  # the program too; the plain build above is the shipped one, without it.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARRY_SANITIZE=ON -DQUARRY_BENCH=OFF \
    -DQUARRY_SANDBOX_STORE=ON
  cmake --build build-asan -j "$jobs"
  # intercept_tls_get_addr=0: this runtime guesses the size of a dynamic TLS
  # block from the 16 bytes before it when the block starts 16 bytes into a
  # page; glibc takes those blocks from malloc, so now and then it read an
  # allocator header as a size and the leak check at exit crashed ("Tracer
  # caught signal 11"). Without the guess, the blocks are heap chunks that
  # the leak check follows from the thread's DTV like any other.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0
  # The suppressions name the third-party libraries whose blocks they let
  # pass. No library is unloaded in this build before the leak check (a
  # dlclose of our own, see CMakeLists.txt): what a closed GL driver still
  # held is found through its data, not reported from an unknown module
  # that no suppression could name.
  export LSAN_OPTIONS=suppressions=$top/.ci/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1
  scripts/run-tests.sh build-asan -j "$jobs" --timeout 900

  # The tests that run threads against the network, once more under
  # ThreadSanitizer; only the libraries and the two test programs they need.
  export TSAN_OPTIONS=suppressions=$top/.ci/tsan.supp
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARRY_SANITIZE_THREAD=ON -DQUARRY_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target test_net test_gamecore
  exec scripts/run-tests.sh build-tsan -j "$jobs" --timeout 900 -R '^(HttpRequest[A-Za-z]*Test|NetworkTest|InstalledAppsTest)\.'
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
exec scripts/run-tests.sh build -j "$jobs" --timeout 600
