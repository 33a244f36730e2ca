# Sourced by the windowed tests once $out names their output folder: makes
# the folder afresh, starts a private Xvfb (DISPLAY points at it) and on exit
# stops it and the program started last ($quarry_pid). Exits 77 (skipped)
# when Xvfb is not installed.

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

# Xvfb picks a free display number itself and writes it once it is ready
# (within two minutes, however busy the machine).
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5> "$out/display" 2> "$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1200); do
	[ -s "$out/display" ] && break
	sleep 0.1
done
if [ ! -s "$out/display" ]; then
	echo "Xvfb did not start:"; cat "$out/xvfb.log"
	exit 1
fi
export DISPLAY=":$(head -n 1 "$out/display")"
export SDL_VIDEODRIVER=x11

# wait_for_line FILE TEXT: until a line of FILE holds TEXT (at most 300 s:
# a loaded machine running sanitizer builds may draw a frame a second; or
# until the program started last has ended); false when it never came.
wait_for_line() {
	for _ in $(seq 3000); do
		grep -q "$2" "$1" && return 0
		[ -n "$quarry_pid" ] && ! kill -0 "$quarry_pid" 2> /dev/null && break
		sleep 0.1
	done
	grep -q "$2" "$1"
}

# stop_quarry: ends the program started last with SIGTERM; its exit status.
# One still running 60 s later is killed (status 137), and says so.
stop_quarry() {
	local status=0
	kill -TERM "$quarry_pid"
	for _ in $(seq 600); do
		kill -0 "$quarry_pid" 2> /dev/null || break
		sleep 0.1
	done
	if kill -0 "$quarry_pid" 2> /dev/null; then
		echo "quarry did not end within 60 s of SIGTERM: killed"
		kill -KILL "$quarry_pid"
	fi
	wait "$quarry_pid" || status=$?
	quarry_pid=""
	return "$status"
}
