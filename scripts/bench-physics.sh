#!/usr/bin/env bash
# The physics benchmark side by side: pyramids of 210 and 820 boxes stepped
# 1,000 times at 1/30 s by
#   (a)  raw Box2D built with the game's settings (sleep tolerance 0.5 m/s),
#   (a0) the same Box2D built with the stock sleep tolerance of 0.01 m/s,
#   (b)  GameLua with its scripts and per-frame work (from bench_physics),
#   (c)  LOVE 11.4 headless (bench/love), which bundles a Box2D with the stock
#        tolerance, and (c+) the same reading every body's state each step,
#        as the game's frame does.
# Fair comparisons: b/a is the game's cost over the Box2D it runs on. LOVE's
# pyramid sleeps far later, so its figures are also scaled to the game's
# tolerance by what that tolerance saves raw Box2D: c@0.5 = c x a/a0, and
# c+@0.5 = c@0.5 + (c+ - c), the reading not being physics.
# Times are CPU time of each process, so that a busy machine slows no side
# for waiting. Prints min and median of each over the runs, the ratios of
# the medians and of the minimums, and the step after which every box sleeps
# on each side.
#   scripts/bench-physics.sh [--callgrind] [build-dir] [repetitions]
# --callgrind also counts the instructions of the timed parts of (a) and (b)
# once per size (valgrind; slow). LOVE is only a yardstick: it is installed
# here when missing, and the build does not need it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
callgrind=0
if [ "${1:-}" = "--callgrind" ]; then
  callgrind=1
  shift
fi
build=${1:-$root/build}
reps=${2:-5}
if [ "$reps" -lt 5 ]; then
  echo "bench-physics: at least 5 runs, for a median worth the name" >&2
  exit 2
fi

if ! command -v love >/dev/null 2>&1; then
  echo "bench-physics: installing LOVE (the yardstick)"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends love >/dev/null
fi
if [ "$callgrind" = 1 ] && ! command -v valgrind >/dev/null 2>&1; then
  echo "bench-physics: installing valgrind (for --callgrind)"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends valgrind >/dev/null
fi
cmake --build "$build" --target bench_physics bench_physics_stock >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq 1 "$reps"); do
  "$build/bench/bench_physics" --benchmark_format=json >"$out/gamelua.$i.json" 2>/dev/null
  "$build/bench/bench_physics_stock" --benchmark_format=json >"$out/stock.$i.json" 2>/dev/null
  for rows in 20 40; do
    for mode in plain read; do
      # No display, no sound: LOVE runs with its window and graphics off.
      env -u DISPLAY -u WAYLAND_DISPLAY love "$root/bench/love" "$rows" "$mode" >>"$out/love.txt"
    done
  done
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "$callgrind" = 1 ]; then
  for rows in 20 40; do
    valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$rows" --collect-atstart=no \
      --toggle-collect='benchsupport::stepRawPyramid*' --toggle-collect='*stepGamePyramid*' \
      "$build/bench/bench_physics" --benchmark_filter="BM_Pyramid/$rows/" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes "$out/callgrind.$rows" >"$out/annotate.$rows" 2>/dev/null
  done
fi

python3 - "$out" "$reps" "$callgrind" <<'EOF'
import json, re, statistics, sys
out, reps, callgrind = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
series = {k: {} for k in ("a", "a0", "b", "c", "c+")}
sleep = {k: {} for k in ("a", "a0", "b", "c")}
def add(kind, boxes, value):
    series[kind].setdefault(boxes, []).append(value)
for i in range(1, reps + 1):
    for b in json.load(open(f"{out}/gamelua.{i}.json"))["benchmarks"]:
        boxes = int(b["boxes"])
        add("a", boxes, b["raw_ms_per_step"])
        add("b", boxes, b["gamelua_ms_per_step"])
        sleep["a"][boxes] = int(b["raw_sleep_step"])
        sleep["b"][boxes] = int(b["gamelua_sleep_step"])
    for b in json.load(open(f"{out}/stock.{i}.json"))["benchmarks"]:
        boxes = int(b["boxes"])
        add("a0", boxes, b["stock_ms_per_step"])
        sleep["a0"][boxes] = int(b["stock_sleep_step"])
for line in open(f"{out}/love.txt"):
    _, mode, boxes, ms, step = line.split()
    add("c" if mode == "plain" else "c+", int(boxes), float(ms))
    sleep["c"][int(boxes)] = int(step)

names = {"a": "(a) Box2D", "a0": "(a0) stock", "b": "(b) GameLua", "c": "(c) LOVE", "c+": "(c+) reading"}
print(f"ms of CPU per step (1,000 steps of 1/30 s), min / median of {reps} runs")
print(f"{'boxes':>6}" + "".join(f"{names[k]:>20}" for k in series))
for boxes in sorted(series["a"]):
    print(f"{boxes:>6}" + "".join(
        f"{min(series[k][boxes]):>10.3f}{statistics.median(series[k][boxes]):>10.3f}" for k in series))

def ratios(pick):
    v = {k: pick(series[k][boxes]) for k in series}
    c05 = v["c"] * v["a"] / v["a0"]
    cr05 = c05 + (v["c+"] - v["c"])
    return [v["b"] / v["a"], v["b"] / v["c"], v["b"] / v["c+"], v["c"] / v["a0"], v["b"] / c05, v["b"] / cr05]
heads = ["b/a", "b/c", "b/c+", "c/a0", "b/c@0.5", "b/c+@0.5"]
print()
print("ratios of the medians (and of the minimums); @0.5: LOVE scaled to the game's sleep tolerance")
print(f"{'boxes':>6}" + "".join(f"{h:>16}" for h in heads))
for boxes in sorted(series["a"]):
    med, low = ratios(statistics.median), ratios(min)
    print(f"{boxes:>6}" + "".join(f"{m:>9.2f} ({l:.2f})" for m, l in zip(med, low)))

print()
print("step after which every box sleeps (0: not within 1,000)")
print(f"{'boxes':>6}" + "".join(f"{names[k]:>14}" for k in sleep))
for boxes in sorted(sleep["a"]):
    print(f"{boxes:>6}" + "".join(f"{sleep[k][boxes]:>14}" for k in sleep))

if callgrind:
    print()
    print("instructions of the timed parts (callgrind, one run)")
    print(f"{'boxes':>6}{'(a) Box2D':>16}{'(b) GameLua':>16}{'b/a':>8}")
    for rows in (20, 40):
        ir = {}
        for line in open(f"{out}/annotate.{rows}"):
            m = re.match(r"\s*([\d,]+) .*\b(stepRawPyramid|stepGamePyramid)\b", line)
            if m and m.group(2) not in ir:
                ir[m.group(2)] = int(m.group(1).replace(",", ""))
        a, b = ir.get("stepRawPyramid"), ir.get("stepGamePyramid")
        if a and b:
            print(f"{rows * (rows + 1) // 2:>6}{a:>16,}{b:>16,}{b / a:>8.3f}")
        else:
            print(f"{rows * (rows + 1) // 2:>6}  (callgrind found no timed part)")
EOF
