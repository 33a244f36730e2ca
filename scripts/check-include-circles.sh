#!/usr/bin/env bash
# Fails, naming the circle, when a unit of a source folder reaches itself
# through its #include "..." lines; without one it says how many units and
# links it read. A unit is a class: its header and its source; a source
# without a header of its own (GameLuaWorld.cpp) belongs to the longest
# header name it starts with (GameLua). Only includes that name a file of
# the folder count.
#   scripts/check-include-circles.sh [FOLDER]   (default: common/source)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/common/source}
[ -d "$dir" ] || { echo "check-include-circles: no folder $dir" >&2; exit 2; }

shopt -s nullglob
declare -A unit_of=() has_header=() links=() why=() state=()
files=()
for path in "$dir"/*.h "$dir"/*.hpp "$dir"/*.cpp "$dir"/*.cc; do
	files+=("$(basename "$path")")
done
[ ${#files[@]} -gt 0 ] || { echo "check-include-circles: no sources in $dir" >&2; exit 2; }

for f in "${files[@]}"; do
	case $f in *.h | *.hpp) has_header[${f%.*}]=1 ;; esac
done
for f in "${files[@]}"; do
	stem=${f%.*}
	unit=$stem
	if [ -z "${has_header[$stem]:-}" ]; then
		best=""
		for h in "${!has_header[@]}"; do
			if [[ $stem == "$h"* ]] && [ ${#h} -gt ${#best} ]; then best=$h; fi
		done
		[ -n "$best" ] && unit=$best
	fi
	unit_of[$f]=$unit
done

count=0
for f in "${files[@]}"; do
	from=${unit_of[$f]}
	while IFS= read -r name; do
		[ -n "$name" ] && [ -n "${unit_of[$name]:-}" ] || continue
		to=${unit_of[$name]}
		[ "$to" != "$from" ] || continue
		key="$from>$to"
		if [ -z "${why[$key]:-}" ]; then
			links[$from]+=" $to"
			why[$key]="$f includes $name"
			count=$((count + 1))
		else
			why[$key]+=", $f includes $name"
		fi
	done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]*)".*/\1/p' "$dir/$f")
done

# A depth-first walk from every unit; a link back to a unit still on the
# walk closes a circle. Each circle is told once, from its first unit by name.
declare -A seen=()
circles=()
path=()
walk() {
	local u=$1 v i start key text first
	state[$u]=open
	path+=("$u")
	for v in ${links[$u]:-}; do
		if [ "${state[$v]:-}" = open ]; then
			for i in "${!path[@]}"; do [ "${path[$i]}" = "$v" ] && start=$i; done
			first=$start
			for ((i = start; i < ${#path[@]}; i++)); do
				[[ ${path[$i]} < ${path[$first]} ]] && first=$i
			done
			key="" text=""
			for ((i = first; i < first + ${#path[@]} - start; i++)); do
				local at=$(((i - start) % (${#path[@]} - start) + start))
				local next=$(((at + 1 - start) % (${#path[@]} - start) + start))
				key+="${path[$at]} "
				text+="  ${path[$at]} -> ${path[$next]}: ${why[${path[$at]}>${path[$next]}]}"$'\n'
			done
			if [ -z "${seen[$key]:-}" ]; then
				seen[$key]=1
				circles+=("$text")
			fi
		elif [ -z "${state[$v]:-}" ]; then
			walk "$v"
		fi
	done
	unset 'path[${#path[@]}-1]'
	state[$u]=done
}
mapfile -t units < <(printf '%s\n' "${unit_of[@]}" | sort -u)
for u in "${units[@]}"; do
	state=()
	walk "$u"
done

if [ ${#circles[@]} -gt 0 ]; then
	echo "check-include-circles: ${#circles[@]} include circle(s) in $dir:"
	for c in "${circles[@]}"; do
		echo "circle:"
		printf '%s' "$c"
	done
	exit 1
fi
echo "check-include-circles: no circle among ${#units[@]} units ($count links) in $dir"
