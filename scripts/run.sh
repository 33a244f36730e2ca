#!/usr/bin/env bash
# Installs what is missing, builds and starts the program; arguments go to it
# (see README.md). The shipped data is the tree that the build makes from
# data/source in build/data, unless --bundle-root says otherwise.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quarry
exec build/source/framework/quarry --bundle-root "$top/build/data" "$@"
