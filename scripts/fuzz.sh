#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, unless --plain) and runs one of them.
#   scripts/fuzz.sh [-j JOBS] [--plain] <target> [seconds]
#     -j JOBS   build jobs (default: the number of processors)
#     --plain   without the sanitizers (build-fuzz-plain/): faster, so more
#               inputs, and the allocation limit is the only check besides
#               crashes and hangs
# New corpus entries go to BUILD/fuzz-runs/<target>/corpus, kept from run to
# run; what the fuzzer finds (crashes, time-outs, allocations over the cap)
# goes to BUILD/fuzz-runs/<target>/findings. Both are printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
sanitize=ON
build=build-fuzz
while :; do
  case "${1:-}" in
    -j) jobs=${2:-}; shift 2 || shift ;;
    -j*) jobs=${1#-j}; shift ;;
    --plain) sanitize=OFF; build=build-fuzz-plain; shift ;;
    *) break ;;
  esac
done
case "$jobs" in
  '' | *[!0-9]* | 0) echo "fuzz: the job count must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac
target=${1:?usage: scripts/fuzz.sh [-j JOBS] [--plain] <target> [seconds]}
secs=${2:-120}
# Lua and the other libraries we build come from source packages that a
# fresh clone does not have yet.
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRY_FUZZ=ON -DQUARRY_SANITIZE=$sanitize -DQUARRY_TESTS=OFF -DQUARRY_BENCH=OFF >/dev/null
cmake --build "$top/$build" -j "$jobs" --target "$target"

runs="$top/$build/fuzz-runs/$target"
corpus="$runs/corpus"
findings="$runs/findings"
mkdir -p "$corpus" "$findings"
seed="$top/fuzz/corpus/$target"
seeds=()
[ -d "$seed" ] && seeds=("$seed")
echo "fuzz: corpus   $corpus"
echo "fuzz: findings $findings"

# An allocation above 512 MiB is a finding (libFuzzer reports it and keeps
# the input): a damaged header must not make a decoder ask for that much.
# The 7z reader holds a budget of 320 MiB (io::ZipFile7Zip::MEMORY_BUDGET),
# and an entry it hands out is no larger than a block of it: the archive
# targets have that budget with a margin.
limit=512
case "$target" in
  fuzz_archive | fuzz_bundle) limit=384 ;;
esac
# Leaks of the GL driver and the toolkits are theirs, as in the tests.
status=0
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/.ci/lsan.supp:print_suppressions=0} \
  "$top/$build/fuzz/$target" -max_total_time="$secs" -malloc_limit_mb="$limit" \
  -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" || status=$?

echo "fuzz: corpus   $corpus ($(find "$corpus" -type f | wc -l) inputs)"
found=$(find "$findings" -type f | wc -l)
echo "fuzz: findings $findings ($found files)"
find "$findings" -type f -printf '  %p\n'
exit "$status"
