#!/usr/bin/env bash
# Installs what is missing, builds and starts the game; arguments go to the
# program (see README.md). The shipped data is the tree that the build makes
# from data/source in build/data.
#
# With a display (X11, Xvfb included, or Wayland) the game opens its window.
# Without one it runs headless: offscreen, on the virtual clock, for
# QUARRY_FRAMES frames (600, ten seconds of play, by default) or the
# player's own --frames N, and writes a screenshot of the last frame (or of
# --capture-frame K) to QUARRY_SCREENSHOT (build/screenshot.png) or the
# player's own --capture-file.
#
# The program runs in the folder the command is run in, so the player's
# relative paths (--capture-file, --script, --data-root, QUARRY_SCREENSHOT)
# are taken from there, as any command takes them; the build stays in the
# checkout's build/.
set -euo pipefail
# The checkout is the folder above this script's own, links resolved: it may
# be called through a link (~/bin/quarry-run, say). No cd: with CDPATH set,
# cd prints the folder it went to.
top=$(dirname -- "$(dirname -- "$(readlink -f -- "$0")")")
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# CMAKE_BUILD_PARALLEL_LEVEL, as CMake reads it, limits the build's jobs.
cmake --build "$top/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target quarry
program=("$top/build/source/framework/quarry" --bundle-root "$top/build/data")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
	exec "${program[@]}" "$@"
fi

# The player's own --frames, --capture-frame and --capture-file count: the
# run plays those frames (or on to the frame to capture) and captures the
# frame asked for, or the last one.
frames=""
capture_frame=""
screenshot=${QUARRY_SCREENSHOT:-$top/build/screenshot.png}
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
	case "${args[i]}" in
	--help | -h) exec "${program[@]}" "$@" ;;
	--virtual-clock) ;;
	--frames) frames=${args[i + 1]:-}; i=$((i + 1)) ;;
	--capture-frame) capture_frame=${args[i + 1]:-}; i=$((i + 1)) ;;
	--capture-file) screenshot=${args[i + 1]:-}; i=$((i + 1)) ;;
	*) i=$((i + 1)) ;;
	esac
done
if [ -z "$frames" ]; then
	frames=${QUARRY_FRAMES:-600}
	if [[ "$capture_frame" =~ ^[0-9]+$ ]] && [[ "$frames" =~ ^[0-9]+$ ]] && [ "$capture_frame" -gt "$frames" ]; then
		frames=$capture_frame
	fi
fi
capture_frame=${capture_frame:-$frames}
echo "No display: running the game headless for $frames frames."
SDL_VIDEODRIVER=offscreen "${program[@]}" --virtual-clock --frames "$frames" \
	--capture-frame "$capture_frame" --capture-file "$screenshot" "$@"
# The file written, as the kernel found it: a link on the way is followed
# before the ".." after it.
echo "Screenshot of frame $capture_frame written to $(realpath -m -- "$screenshot")"
