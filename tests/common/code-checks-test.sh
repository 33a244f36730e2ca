#!/usr/bin/env bash
# The two checks that keep the code readable must fail when their rule is
# broken, not only pass on the tree as it is: each runs here on small
# folders and files made for the case.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
circles=$top/scripts/check-include-circles.sh
paths=$top/scripts/check-doc-paths.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME CODE PATTERN... -- COMMAND...: the command exits with CODE and
# its output holds every PATTERN (fixed strings).
expect() {
	local name=$1 code=$2 patterns=() output status=0
	shift 2
	while [ "$1" != "--" ]; do
		patterns+=("$1")
		shift
	done
	shift
	output=$("$@" 2>&1) || status=$?
	if [ "$status" -ne "$code" ]; then
		echo "FAIL $name: exit code $status, expected $code; output:"
		echo "$output"
		failures=$((failures + 1))
		return
	fi
	for p in "${patterns[@]}"; do
		if ! grep -qF -- "$p" <<<"$output"; then
			echo "FAIL $name: no \"$p\" in the output:"
			echo "$output"
			failures=$((failures + 1))
			return
		fi
	done
	echo "ok   $name"
}

# folder NAME FILE=INCLUDES...: a folder whose files include the names given
# ("Beta.h" or a whole line such as "<Beta.h>" after the = sign, ',' between).
folder() {
	local dir=$work/$1 spec file includes
	shift
	mkdir -p "$dir"
	for spec in "$@"; do
		file=${spec%%=*}
		includes=${spec#*=}
		: >"$dir/$file"
		[ "$spec" != "$file" ] || continue
		IFS=, read -ra names <<<"$includes"
		for name in "${names[@]}"; do
			case $name in
			\<*) echo "#include $name" >>"$dir/$file" ;;
			*) echo "#include \"$name\"" >>"$dir/$file" ;;
			esac
		done
	done
	echo "$dir"
}

# A source without a header of its own is its class's: BetaDraw.cpp is Beta's.
expect "a circle through a header-less source is named with its links" 1 \
	"Alpha -> Beta: Alpha.cpp includes Beta.h" "Beta -> Alpha: BetaDraw.cpp includes Alpha.h" -- \
	"$circles" "$(folder prefix Alpha.h Alpha.cpp=Alpha.h,Beta.h Beta.h Beta.cpp=Beta.h BetaDraw.cpp=Alpha.h)"
expect "the same classes without the link back pass" 0 "no circle among 2 units (1 links)" -- \
	"$circles" "$(folder layered Alpha.h Alpha.cpp=Alpha.h,Beta.h Beta.h Beta.cpp=Beta.h BetaDraw.cpp=Beta.h)"
expect "a circle of three is told once, link by link" 1 "1 include circle(s)" \
	"Alpha -> Beta: Alpha.h includes Beta.h" "Beta -> Gamma: Beta.cpp includes Gamma.h" \
	"Gamma -> Alpha: Gamma.cpp includes Alpha.h" -- \
	"$circles" "$(folder three Alpha.h=Beta.h Beta.h Beta.cpp=Gamma.h Gamma.h Gamma.cpp=Alpha.h)"
# Only a file of the folder itself, named as such, is a link.
expect "system headers, other folders and missing files are no links" 0 "no circle" -- \
	"$circles" "$(folder outside Alpha.h Alpha.cpp=Beta.h Beta.h Beta.cpp=\<Alpha.h\>,other/Alpha.h,Missing.h)"
expect "a folder without sources is an error" 2 "no sources" -- "$circles" "$(folder empty)"

# The path check: names are taken from the top of the repository.
cat >"$work/good.md" <<'EOF'
The frame starts in `common/source/GameApp.cpp` and, drawn, ends in
source/gr/RenderBatcher.cpp. Every `common/source/GameLua*.cpp` is the game
core's. Steps of 1/30 s, touchBegan/Moved/Ended and and/or are no paths.
EOF
expect "a file naming paths that are there passes" 0 "names 3 paths" -- "$paths" "$work/good.md"
cat >"$work/moved.md" <<'EOF'
The frame starts in `common/source/GameApp.cpp`, which calls
common/source/GameFrame.cpp, and draws through `source/gr/Batcher*.cpp`.
EOF
expect "a file naming a file or pattern that is not there fails, naming it" 1 \
	"common/source/GameFrame.cpp is not in the repository" "source/gr/Batcher*.cpp is not in the repository" -- \
	"$paths" "$work/moved.md"
cat >"$work/link.md" <<'EOF'
See [the map](missing/map.md#frame) and [the source](https://example.invalid/x).
EOF
expect "a relative link that leads nowhere fails" 1 "the link to missing/map.md leads nowhere" -- \
	"$paths" "$work/link.md"
echo "Nothing here." >"$work/none.md"
expect "a file that names no path fails" 1 "names no path" -- "$paths" "$work/none.md"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
