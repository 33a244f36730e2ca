#!/usr/bin/env bash
# Rebuilds the encrypted bundle fixture in this folder with the 7z tool
# (p7zip-full) and openssl, under the default static key of common/CMakeLists.txt.
# The files are checked in; run this only to change them.
#   tests/common/data/make_bundle.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
key=$(sed -n 's/^set(QUARRY_DEFAULT_STATIC_KEY "\([A-Za-z0-9]*\)")$/\1/p' "$top/common/CMakeLists.txt")
[ ${#key} = 32 ] || { echo "default static key not found" >&2; exit 1; }
keyhex=$(printf '%s' "$key" | od -An -tx1 | tr -d ' \n')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/level.txt" "$work/level.lua"
touch -d '2020-01-01 00:00:00' "$work/level.lua"
rm -f "$here/level.7z"
(cd "$work" && 7z a -bd -y -t7z -m0=LZMA "$here/level.7z" level.lua >/dev/null)
openssl enc -aes-256-cbc -K "$keyhex" -iv 00000000000000000000000000000000 \
  -in "$here/level.7z" -out "$here/level.lua"
