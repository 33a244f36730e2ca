#!/usr/bin/env bash
# Rebuilds the sound fixtures in this folder with sox (package sox). The
# files are checked in; run this only to change them.
#   tests/audio/data/make_sounds.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Two tones in 16-bit stereo, no dither, so both files hold the same samples:
# one written to a file, one through a pipe, where sox cannot go back to
# write the lengths and leaves 0x7FFFF000 in the data chunk's header.
tones=(-D -n -r 8000 -c 2 -b 16)
sox "${tones[@]}" "$here/sox-file.wav" synth 0.02 sine 440 sine 660
sox "${tones[@]}" -t wav - synth 0.02 sine 440 sine 660 2>/dev/null | cat > "$here/sox-pipe.wav"
