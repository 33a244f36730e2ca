#!/usr/bin/env bash
# Rebuilds the archive fixtures in this folder with 7-Zip (7zz from the 7zip
# package, or 7z from p7zip-full) and Info-ZIP's zip.
# The archives are checked in; run this only to change them.
#   tests/io/data/make_archives.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 8192 bytes of level-like text: a multiple of 4, as the ARM filter wants.
awk 'BEGIN { for (i = 0; i < 400; i++) printf("block%d = { x = %d.25, y = %d, kind = \"wood\" }\n", i, i * 7 % 97, i * 13 % 41) }' > text
head -c 8192 text > payload.bin
head -c 8190 payload.bin > odd.bin
printf 'second = { "entry", 2 }\n' > second.lua
touch -d '2020-01-01 00:00:00' payload.bin odd.bin second.lua

if command -v 7zz >/dev/null; then sevenzip=7zz; else sevenzip=7z; fi
seven() { "$sevenzip" a -bd -y "$@" >/dev/null; }

rm -f "$here"/*.7z "$here"/*.zip
seven -t7z -m0=LZMA "$here/lzma.7z" payload.bin
seven -t7z -m0=LZMA2 "$here/lzma2.7z" payload.bin
seven -t7z -m0=BCJ -m1=LZMA "$here/bcj-lzma.7z" payload.bin
seven -t7z -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3 "$here/bcj2.7z" payload.bin
seven -t7z -m0=ARM -m1=LZMA2 "$here/arm-lzma2.7z" payload.bin
seven -t7z -m0=LZMA2 -ms=on "$here/solid.7z" payload.bin second.lua
seven -t7z -m0=Copy "$here/copy.7z" payload.bin
# A solid block whose first file is exactly 64 KiB long: a reader that
# streams the block must not lose its place passing over it.
for i in 1 2 3 4 5 6 7 8; do cat payload.bin; done > big.bin
touch -d '2020-01-01 00:00:00' big.bin
seven -t7z -m0=LZMA2 -ms=on "$here/solid-64k.7z" big.bin second.lua
# Three such files before the last one of the block.
mkdir s3
cp -p big.bin s3/a.bin
cp -p big.bin s3/b.bin
cp -p big.bin s3/c.bin
cp -p second.lua s3/d.lua
(cd s3 && seven -t7z -m0=LZMA2 -ms=on -mqs=off "$here/solid-64k-files.7z" a.bin b.bin c.bin d.lua)
# One file a block, then two files a block with the 64 KiB file first in the
# second; -mqs=off keeps the files in name order.
cp -p payload.bin a.bin
cp -p second.lua b.lua
cp -p second.lua d.lua
cp -p big.bin c.bin
seven -t7z -m0=LZMA2 -ms=off -mqs=off "$here/three-blocks.7z" a.bin b.lua c.bin
seven -t7z -m0=LZMA2 -ms=2f -mqs=off "$here/two-solid-blocks.7z" a.bin b.lua c.bin d.lua
# Forty level-like files of about 4 KB, each in a block of its own.
mkdir forty
for i in $(seq -w 1 40); do
  head -c $((4000 + 10#$i * 13)) payload.bin | sed "s/block/b$i/g" > forty/level$i.lua
done
touch -d '2020-01-01 00:00:00' forty/*
(cd forty && seven -t7z -m0=LZMA2 -ms=off "$here/forty-blocks.7z" level*.lua)
# ARM + LZMA1 over a size that is not a multiple of 4.
seven -t7z -m0=ARM -m1=LZMA "$here/arm-lzma-odd.7z" odd.bin

# The other methods: PPMd, and two the decoder does not read.
seven -t7z -m0=PPMd "$here/ppmd.7z" payload.bin
seven -t7z -m0=BZip2 "$here/bzip2.7z" payload.bin
seven -t7z -m0=Deflate "$here/deflate.7z" payload.bin
# Four hundred files and a folder of empty ones, the header packed (7-Zip's
# default) and not.
mkdir many many/empty
for i in $(seq -w 1 400); do printf 'level%s = { score = %d }\n' "$i" $((10#$i * 7)) > many/level$i.lua; done
touch many/empty/a.lua many/empty/b.lua
touch -d '2020-01-01 00:00:00' many many/* many/empty/*
(cd many && seven -t7z "$here/many-files.7z" . && seven -t7z -mhc=off "$here/many-files-plain-header.7z" .)
# Zeros, the data each method packs the most: LZMA2 with a dictionary of
# 96 MiB for 65 MiB, PPMd with a model of 128 MiB for 8 MiB.
head -c $((65 << 20)) /dev/zero > zeros.bin
head -c $((8 << 20)) /dev/zero > zeros8.bin
touch -d '2020-01-01 00:00:00' zeros.bin zeros8.bin
seven -t7z -m0=LZMA2:d=1g "$here/zeros-lzma2.7z" zeros.bin
seven -t7z -m0=PPMd:mem=1g "$here/zeros-ppmd.7z" zeros8.bin
seven -t7z -m0=BZip2 "$here/zeros-bzip2.7z" zeros8.bin

# Damaged headers: 28557696 files in a header of 8 bytes, and a file
# property of 14611623639 bytes in a header that claims to be 1 TiB long.
crc32le() { gzip -c | tail -c 8 | head -c 4; }
le64() { local v=$1 i; for i in 0 1 2 3 4 5 6 7; do printf "\\$(printf '%03o' $(( (v >> (8 * i)) & 255 )))"; done; }
header_only() {
  printf "$2" > header.bin
  local declared=${3:-$(stat -c %s header.bin)}
  { le64 0; le64 "$declared"; crc32le < header.bin; } > start.bin
  { printf '7z\274\257\047\034\000\004'; crc32le < start.bin; cat start.bin header.bin; } > "$1"
}
header_only "$here/huge-file-count.7z" '\001\005\341\200\301\263\000\000'
header_only "$here/huge-property.7z" '\001\005\001\031\363\327\256\353\146\000\000' $((1 << 40))

# A name outside ASCII: 7z stores names as UTF-16.
cp -p payload.bin $'niveau-\303\251.lua'
seven -t7z "$here/unicode-name.7z" $'niveau-\303\251.lua'

mkdir data
cp -p payload.bin data/level.lua
touch -d '2020-01-01 00:00:00' data
seven -t7z "$here/dir-first.7z" data

mkdir dir
cp -p payload.bin dir/a.txt
touch -d '2020-01-01 00:00:00' dir
seven -tzip "$here/dir-first.zip" dir second.lua
seven -tzip -mx0 "$here/stored.zip" payload.bin
# zip64 records for every entry, as Info-ZIP (package zip) writes them with -fz.
zip -q -X -fz "$here/zip64.zip" dir dir/a.txt second.lua
# An entry name of 301 bytes (a 200-byte folder name and a 100-byte file name).
long=$(printf 'd%.0s' $(seq 200))/$(printf 'f%.0s' $(seq 100))
mkdir "${long%/*}"
cp -p second.lua "$long"
seven -tzip "$here/long-name.zip" "$long"
seven -tzip -mm=Deflate "$here/deflate.zip" payload.bin

cp payload.bin second.lua "$here/"
