#!/usr/bin/env bash
# What the platform shows over the game window, through the real shell in a
# real X window under Xvfb:
#   webview  at frame 30 the test application loads a page (all green) into
#            its 400 x 300 web view and shows it when the load has finished;
#            the page's pixels must show in a screenshot of the window. The
#            time and the frames from the end of the load until they showed
#            are printed (measured, not judged: the machine's load decides
#            them).
#   video    at frame 30 the application plays a 5 s movie (all green) and
#            stops its frame loop; the movie must fill the window, and once it
#            has ended the game's frames must show again.
#   tests/framework/xvfb-overlays.sh webview|video QUARRY WINDOWSHOT [OUTDIR]
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail

mode=$1
quarry=$2
shot=$3
out=${4:-xvfb-$mode}
. "$(dirname "$0")/xvfb-common.sh"

bundle="$out/bundle"
log="$out/quarry.log"
mkdir -p "$bundle/web"

case "$mode" in
webview)
	echo "<html><head><title>Green</title></head><body style='margin:0;background:#00ff00'></body></html>" \
		> "$bundle/web/green.html"
	echo "30 url testapp://webview/web/green.html" > "$out/script.txt"
	"$quarry" --data-root "$out/appdata" --bundle-root "$bundle" --script "$out/script.txt" > "$log" 2>&1 &
	quarry_pid=$!
	"$shot" --wait "$log" "webview loaded" 00FF00 120000 300 "$out/window.png" Quarry | tee "$out/shot.txt"
	stop_quarry || true
	if ! grep -q "webview loaded 1 Green" "$log"; then
		echo "the page did not load:"; grep -v " step " "$log" | tail -n 20
		exit 1
	fi
	# The page covers its rectangle (a few of the game's ramp pixels are
	# green as well); the game shows around it.
	read -r _ _ _ _ background _ _ _ page _ millis _ _ from _ to < "$out/shot.txt"
	if [ "$page" -lt 120000 ] || [ "$page" -gt 121000 ] || [ "$background" -lt 500000 ]; then
		echo "the window does not show the page over the game: $(cat "$out/shot.txt")"
		exit 1
	fi
	echo "web view: the page showed $millis ms and $((to - from)) frames after its load finished"
	;;
video)
	if ! command -v gst-launch-1.0 > /dev/null; then
		echo "gst-launch-1.0 is not installed"
		exit 1
	fi
	gst-launch-1.0 -q videotestsrc pattern=solid-color foreground-color=0xff00ff00 num-buffers=50 \
		! video/x-raw,width=160,height=120,framerate=10/1 ! theoraenc ! oggmux ! filesink location="$bundle/green.ogg"
	echo "30 url testapp://video/green.ogg" > "$out/script.txt"
	"$quarry" --data-root "$out/appdata" --bundle-root "$bundle" --script "$out/script.txt" > "$log" 2>&1 &
	quarry_pid=$!
	"$shot" --wait "$log" "video started" 00FF00 700000 300 "$out/movie.png" Quarry | tee "$out/movie.txt"
	read -r _ _ _ _ _ _ _ _ movie _ < "$out/movie.txt"
	if ! wait_for_line "$log" "video playlist ended"; then
		echo "the movie did not end:"; grep -v " step " "$log" | tail -n 20
		exit 1
	fi
	# The frame loop runs again and its frames replace the movie.
	ended=$(grep -o "playlist ended after frame [0-9]*" "$log" | grep -o "[0-9]*$")
	wait_for_line "$log" "frame $((ended + 10)) step" || true
	"$shot" "$out/window.png" Quarry | tee "$out/shot.txt"
	stop_quarry || true
	read -r _ _ _ _ background _ < "$out/shot.txt"
	if [ "$movie" -lt 700000 ] || [ "$background" -lt 600000 ]; then
		echo "the movie did not show in the window, or the game not after it"
		exit 1
	fi
	;;
*)
	echo "unknown mode $mode"
	exit 2
	;;
esac
echo "xvfb $mode test passed"
