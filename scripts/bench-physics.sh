#!/usr/bin/env bash
# The physics benchmark side by side: pyramids of 210 and 820 boxes stepped
# 1,000 times at 1/30 s by (a) raw Box2D, (b) GameLua with its scripts and
# per-frame work (both from bench_physics) and (c) LOVE 11.4 headless
# (bench/love). Runs the three in turn, several times, and prints the median
# milliseconds per step with the ratios b/a and b/c, and the load average.
#   scripts/bench-physics.sh [build-dir] [repetitions]
# LOVE is only a yardstick: it is installed here when missing, and the build
# does not need it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
reps=${2:-5}

if ! command -v love >/dev/null 2>&1; then
  echo "bench-physics: installing LOVE (the yardstick)"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends love >/dev/null
fi
cmake --build "$build" --target bench_physics >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq 1 "$reps"); do
  "$build/bench/bench_physics" --benchmark_format=json >"$out/gamelua.$i.json" 2>/dev/null
  for rows in 20 40; do
    # No display, no sound: LOVE runs with its window and graphics off.
    env -u DISPLAY -u WAYLAND_DISPLAY love "$root/bench/love" "$rows" >>"$out/love.txt"
  done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$out" "$reps" <<'EOF'
import json, statistics, sys
out, reps = sys.argv[1], int(sys.argv[2])
raw, lua, love = {}, {}, {}
for i in range(1, reps + 1):
    for b in json.load(open(f"{out}/gamelua.{i}.json"))["benchmarks"]:
        boxes = int(b["boxes"])
        raw.setdefault(boxes, []).append(b["raw_ms_per_step"])
        lua.setdefault(boxes, []).append(b["gamelua_ms_per_step"])
for line in open(f"{out}/love.txt"):
    _, boxes, ms = line.split()
    love.setdefault(int(boxes), []).append(float(ms))
print(f"medians of {reps} runs, ms per step (1,000 steps of 1/30 s)")
print(f"{'boxes':>6} {'(a) Box2D':>10} {'(b) GameLua':>12} {'(c) LOVE':>10} {'b/a':>6} {'b/c':>6}")
for boxes in sorted(raw):
    a, b, c = (statistics.median(x[boxes]) for x in (raw, lua, love))
    print(f"{boxes:>6} {a:>10.3f} {b:>12.3f} {c:>10.3f} {b / a:>6.2f} {b / c:>6.2f}")
EOF
