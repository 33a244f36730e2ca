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

# MP3s whose frames lean on the bit reservoir across many frames (small
# frames: low rates and bitrates), from one sweep: MPEG-2 at 22.05 kHz,
# MPEG-2 at 24 kHz and 8 kbit/s, and MPEG-1 stereo at 48 kHz and 32 kbit/s.
sweep="$(mktemp -d)"
trap 'rm -rf "$sweep"' EXIT
sox -D -n -r 48000 -c 2 -b 16 "$sweep/sweep.wav" synth 1.5 sine 300-2000 sine 500-700
lame --quiet --resample 22.05 -m m -b 32 "$sweep/sweep.wav" "$here/sweep-22k.mp3"
lame --quiet --resample 24 -m m -b 8 "$sweep/sweep.wav" "$here/sweep-24k-8kbps.mp3"
lame --quiet --resample 48 -b 32 "$sweep/sweep.wav" "$here/sweep-48k-32kbps.mp3"
