#!/usr/bin/env bash
# Windowed smoke test: the shell in a real X window under Xvfb, on the real
# display link. Waits for frame 30, takes a screenshot of the window as the
# X server shows it, then ends the run with SIGTERM, which must go through
# the normal termination (the application's terminate hook runs).
#   tests/framework/xvfb-smoke.sh QUARRY WINDOWSHOT [OUTDIR]
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail

quarry=$1
shot=$2
out=${3:-xvfb-smoke}

if ! command -v Xvfb > /dev/null; then
	echo "Xvfb is not installed: skipped"
	exit 77
fi

rm -rf "$out"
mkdir -p "$out"
xvfb_pid=""
quarry_pid=""
cleanup() {
	[ -n "$quarry_pid" ] && kill "$quarry_pid" 2> /dev/null || true
	[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$out/display" 2> "$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
	[ -s "$out/display" ] && break
	sleep 0.1
done
if [ ! -s "$out/display" ]; then
	echo "Xvfb did not start:"; cat "$out/xvfb.log"
	exit 1
fi
export DISPLAY=":$(head -n 1 "$out/display")"

SDL_VIDEODRIVER=x11 "$quarry" --data-root "$out/appdata" > "$out/quarry.log" 2>&1 &
quarry_pid=$!
for _ in $(seq 600); do
	grep -q "frame 30 step" "$out/quarry.log" && break
	kill -0 "$quarry_pid" 2> /dev/null || break
	sleep 0.1
done
if ! grep -q "frame 30 step" "$out/quarry.log"; then
	echo "no frame 30:"; cat "$out/quarry.log"
	exit 1
fi

"$shot" "$out/window.png" Quarry | tee "$out/shot.txt"

kill -TERM "$quarry_pid"
status=0
wait "$quarry_pid" || status=$?
quarry_pid=""
if [ "$status" != 0 ]; then
	echo "quarry exited with $status after SIGTERM:"; tail -n 20 "$out/quarry.log"
	exit 1
fi
if ! grep -q "terminate after" "$out/quarry.log"; then
	echo "the terminate hook did not run:"; tail -n 20 "$out/quarry.log"
	exit 1
fi

# The window is 1024 x 768 and shows what the application drew: mostly its
# background and a 100 x 100 bar.
read -r _ width height _ background _ bar < "$out/shot.txt"
if [ "$width" != 1024 ] || [ "$height" != 768 ] || [ "$background" -lt 600000 ] || [ "$bar" -lt 9000 ]; then
	echo "the window does not show the application's frame: $(cat "$out/shot.txt")"
	exit 1
fi
echo "xvfb smoke test passed: $(cat "$out/shot.txt")"
