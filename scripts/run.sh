#!/usr/bin/env bash
# Installs what is missing, builds and starts the game; arguments go to the
# program (see README.md). The shipped data is the tree that the build makes
# from data/source in build/data.
#
# With a display (X11, Xvfb included, or Wayland) the game opens its window.
# Without one it runs headless: offscreen, on the virtual clock, for
# QUARRY_FRAMES frames (600, ten seconds of play, by default), and writes a
# screenshot of the last frame to QUARRY_SCREENSHOT (build/screenshot.png).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quarry
program=("$top/build/source/framework/quarry" --bundle-root "$top/build/data")

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
	exec "${program[@]}" "$@"
fi

frames=${QUARRY_FRAMES:-600}
screenshot=${QUARRY_SCREENSHOT:-$top/build/screenshot.png}
echo "No display: running the game headless for $frames frames."
SDL_VIDEODRIVER=offscreen "${program[@]}" --virtual-clock --frames "$frames" \
	--capture-frame "$frames" --capture-file "$screenshot" "$@"
echo "Screenshot of frame $frames written to $screenshot"
