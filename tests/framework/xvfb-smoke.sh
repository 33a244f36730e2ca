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
. "$(dirname "$0")/xvfb-common.sh"

"$quarry" --data-root "$out/appdata" > "$out/quarry.log" 2>&1 &
quarry_pid=$!
if ! wait_for_line "$out/quarry.log" "frame 30 step"; then
	echo "no frame 30:"; cat "$out/quarry.log"
	exit 1
fi

"$shot" "$out/window.png" Quarry | tee "$out/shot.txt"

status=0
stop_quarry || status=$?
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
read -r _ width height _ background _ bar _ < "$out/shot.txt"
if [ "$width" != 1024 ] || [ "$height" != 768 ] || [ "$background" -lt 600000 ] || [ "$bar" -lt 9000 ]; then
	echo "the window does not show the application's frame: $(cat "$out/shot.txt")"
	exit 1
fi
echo "xvfb smoke test passed: $(cat "$out/shot.txt")"
