#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs one of them.
#   scripts/fuzz.sh <target> [seconds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?fuzz target name}
secs=${2:-120}
# Lua and the other libraries we build come from source packages that a
# fresh clone does not have yet.
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRY_FUZZ=ON -DQUARRY_SANITIZE=ON -DQUARRY_TESTS=OFF -DQUARRY_BENCH=OFF >/dev/null
cmake --build "$top/build-fuzz" --target "$target"
corpus=$(mktemp -d)
seed="$top/fuzz/corpus/$target"
# Damaged headers make some decoders ask for huge buffers; under ASan that
# memory would become real, so such requests fail instead.
# Leaks of the GL driver and the toolkits are theirs, as in the tests.
ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:max_allocation_size_mb=512} \
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/.ci/lsan.supp:print_suppressions=0} \
  "$top/build-fuzz/fuzz/$target" -max_total_time="$secs" "$corpus" "$seed"
