#!/usr/bin/env bash
# The window shows what the program drew: the shell in a real X window under
# Xvfb, on each renderer, stops after frame 20 (the application resigns
# active, so nothing draws or presents again) and --capture-frame writes
# frame 20 to a PNG. A screenshot of the window must have the same pixels.
#   tests/framework/xvfb-present.sh QUARRY WINDOWSHOT [OUTDIR]
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail

quarry=$1
shot=$2
out=${3:-xvfb-present}
. "$(dirname "$0")/xvfb-common.sh"

echo "21 resign" > "$out/script.txt"
failed=0
for renderer in 1 0; do
	log="$out/quarry$renderer.log"
	"$quarry" --data-root "$out/appdata" --renderer "$renderer" --script "$out/script.txt" \
		--capture-frame 20 --capture-file "$out/capture$renderer.png" > "$log" 2>&1 &
	quarry_pid=$!
	if ! wait_for_line "$log" "activate 0" || ! grep -q "Captured the screen" "$log"; then
		echo "renderer $renderer: no capture of frame 20 or no stop after it:"; cat "$log"
		exit 1
	fi
	"$shot" --compare "$out/capture$renderer.png" "$out/window$renderer.png" Quarry | tee "$out/shot$renderer.txt"
	stop_quarry || true

	if ! grep -q "frame 20 step" "$log" || grep -q "frame 21 step" "$log"; then
		echo "renderer $renderer: the run did not stop at frame 20"
		failed=1
	fi
	read -r _ width height _ background _ bar _ differ _ maxdiff < "$out/shot$renderer.txt"
	if [ "$width" != 1024 ] || [ "$height" != 768 ] || [ "$bar" -lt 9000 ] || [ "$differ" != 0 ]; then
		echo "renderer $renderer: the window does not show the captured frame: $(cat "$out/shot$renderer.txt")"
		failed=1
	fi
done
[ "$failed" = 0 ] && echo "xvfb present test passed"
exit "$failed"
