#!/usr/bin/env bash
# The run command as a player runs it, from a folder of their own: the
# relative paths they give (--capture-file, QUARRY_SCREENSHOT, --script,
# --data-root) are taken from that folder, and the closing line names the
# screenshot's full path, the file written. It runs as well through a link
# to it and with CDPATH set. It installs the packages the game needs, not
# those only the tests need, which the test command installs too. The
# commands run in a copy of the checkout's layout whose build steps do
# nothing, over the built program and data tree, headless; their package
# installer is the real one over stand-ins of the package tools, which find
# every package missing and only write down what they were asked to install.
#   tests/common/run-command-test.sh ROOT PROGRAM DATA
set -euo pipefail
root=$1
program=$2
data=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checkout=$work/checkout
mkdir -p "$checkout/scripts" "$checkout/build/source/framework" "$work/bin" "$work/home"
cp "$root/scripts/run.sh" "$root/scripts/test.sh" "$root/scripts/deps.sh" "$checkout/scripts/"
cp -r "$root/scripts/packages" "$checkout/scripts/packages"
# The source packages are there already.
for s in $(sed 's/#.*//' "$root/scripts/packages/source-packages"); do
	mkdir -p "$checkout/third_party/src/$s"
	touch "$checkout/third_party/src/$s/.fetched"
done
printf '#!/bin/sh\nexit 0\n' > "$checkout/scripts/run-tests.sh"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >> "%s"\n' "$work/apt.log" > "$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$checkout/scripts/run-tests.sh" "$work/bin/"*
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

# run NAME ARGS...: the command (as $runner names it, else by its full
# path) in the player's folder $work/NAME (or $from), at most 300 s however
# busy the machine; its output in $work/NAME.log.
run() {
	local name=$1
	shift
	local folder=${from:-$work/$name}
	mkdir -p "$folder"
	local status=0
	(cd "$folder" && timeout -k 10 300 "${runner:-$checkout/scripts/run.sh}" "$@") > "$work/$name.log" 2>&1 ||
		status=$?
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

# A link on the way to the capture file: ".." after it leads from the
# folder it names, as the kernel takes the path, and the closing line
# names the file written.
mkdir -p "$work/link/far/near"
ln -s far/near "$work/link/lnk"
run link --frames 2 --capture-file lnk/../dd.png
[ -s "$work/link/far/dd.png" ] || fail "link: no far/dd.png in the player's folder"
grep -qx "Screenshot of frame 2 written to $work/link/far/dd.png" "$work/link.log" ||
	fail "link: the closing line does not name the file written: $(tail -n 1 "$work/link.log")"

# Called through a link to it, from a folder on the PATH.
ln -s "$checkout/scripts/run.sh" "$work/bin/quarry-run"
runner=quarry-run run through-link --frames 2 --capture-file shot.png
[ -s "$work/through-link/shot.png" ] || fail "through-link: no shot.png in the player's folder"
grep -qx "Screenshot of frame 2 written to $work/through-link/shot.png" "$work/through-link.log" ||
	fail "through-link: the closing line does not name the file written: $(tail -n 1 "$work/through-link.log")"

# With CDPATH set (the current folder first, as many set it), run from the
# checkout as scripts/run.sh.
mkdir -p "$work/cdpath"
CDPATH=".:$work" from=$checkout runner=scripts/run.sh run cdpath --frames 2 --capture-file "$work/cdpath/shot.png"
[ -s "$work/cdpath/shot.png" ] || fail "cdpath: no shot.png"
grep -qx "Screenshot of frame 2 written to $work/cdpath/shot.png" "$work/cdpath.log" ||
	fail "cdpath: the closing line does not name the file written: $(tail -n 1 "$work/cdpath.log")"

# What the run command installs: the game's packages, none only the tests
# need; the test command (run with CDPATH set too) installs both.
: > "$work/apt.log"
QUARRY_FRAMES=1 run packages
grep -Eq '^install .* libsdl2-dev( |$)' "$work/apt.log" || fail "packages: the run command installs no libsdl2-dev"
grep -Eq '^install .* bindfs( |$)' "$work/apt.log" && fail "packages: the run command installs bindfs, which only the tests need"
: > "$work/apt.log"
(cd "$checkout" && CDPATH=".:$work" timeout -k 10 300 scripts/test.sh) > "$work/test-command.log" 2>&1 ||
	fail "packages: the test command exited with $?: $(tail -n 5 "$work/test-command.log")"
grep -Eq '^install .* bindfs( |$)' "$work/apt.log" || fail "packages: the test command installs no bindfs"

[ "$failed" = 0 ] && echo "run command test passed"
exit "$failed"
