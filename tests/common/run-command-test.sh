#!/usr/bin/env bash
# The run command as a player runs it, from a folder of their own: the
# relative paths they give (--capture-file, QUARRY_SCREENSHOT, --script,
# --data-root) are taken from that folder, and the closing line names the
# screenshot's full path. The command runs in a copy of the checkout's
# layout whose set-up and build steps do nothing, over the built program
# and data tree, headless.
#   tests/common/run-command-test.sh ROOT PROGRAM DATA
set -euo pipefail
root=$1
program=$2
data=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/build/source/framework" "$work/bin" "$work/home"
cp "$root/scripts/run.sh" "$checkout/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' > "$checkout/scripts/deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
chmod +x "$checkout/scripts/deps.sh" "$work/bin/cmake"
ln -s "$program" "$checkout/build/source/framework/quarry"
ln -s "$data" "$checkout/build/data"

export PATH="$work/bin:$PATH" HOME="$work/home" XDG_DATA_HOME="$work/home/data"
unset DISPLAY WAYLAND_DISPLAY QUARRY_FRAMES QUARRY_SCREENSHOT
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null

failed=0
fail() {
	echo "FAILED: $*"
	failed=1
}

# run NAME ARGS...: the command in the player's folder $work/NAME, at most
# 300 s however busy the machine; its output in $work/NAME.log.
run() {
	local name=$1
	shift
	mkdir -p "$work/$name"
	local status=0
	(cd "$work/$name" && timeout -k 10 300 "$checkout/scripts/run.sh" "$@") > "$work/$name.log" 2>&1 || status=$?
	if [ "$status" != 0 ]; then
		fail "$name: the command exited with $status"
		tail -n 20 "$work/$name.log"
	fi
}

# Options of the player's own: a script, a data root and a capture file.
mkdir -p "$work/options"
printf '# a tap on the title screen\n2 mouse-down 100 100\n3 mouse-up 100 100\n' > "$work/options/in.txt"
run options --frames 5 --script in.txt --data-root myroot --capture-file rel.png
[ -s "$work/options/rel.png" ] || fail "options: no rel.png in the player's folder"
[ -d "$work/options/myroot" ] || fail "options: no data root myroot in the player's folder"
[ ! -e "$checkout/rel.png" ] && [ ! -e "$checkout/myroot" ] && [ ! -e "$checkout/in.txt" ] ||
	fail "options: a file was made in the checkout: $(ls "$checkout")"
grep -qx "Screenshot of frame 5 written to $work/options/rel.png" "$work/options.log" ||
	fail "options: the closing line does not name $work/options/rel.png: $(tail -n 1 "$work/options.log")"

# The screenshot named by the environment, in a folder below the player's.
mkdir -p "$work/environment/shots"
QUARRY_FRAMES=3 QUARRY_SCREENSHOT=shots/../shots/env.png run environment
[ -s "$work/environment/shots/env.png" ] || fail "environment: no shots/env.png in the player's folder"
grep -qx "Screenshot of frame 3 written to $work/environment/shots/env.png" "$work/environment.log" ||
	fail "environment: the closing line does not name the full path: $(tail -n 1 "$work/environment.log")"

# Without either, the screenshot goes to the checkout's build folder.
QUARRY_FRAMES=2 run default
[ -s "$checkout/build/screenshot.png" ] || fail "default: no build/screenshot.png in the checkout"
grep -qx "Screenshot of frame 2 written to $checkout/build/screenshot.png" "$work/default.log" ||
	fail "default: the closing line does not name the full path: $(tail -n 1 "$work/default.log")"

[ "$failed" = 0 ] && echo "run command test passed"
exit "$failed"
