#!/usr/bin/env bash
# Fails, naming each, when a Markdown file names a path of the repository
# that is not there: every word with a slash in it (in the text, in code and
# in diagrams) that starts with a top-level folder of the repository or ends
# in a file extension, taken from the top of the repository (* matches as in
# the shell), and every relative link target, taken from the file's own
# folder. A file that names no path at all fails too: the check would then
# prove nothing.
#   scripts/check-doc-paths.sh [FILE.md...]   (default: docs/architecture.md)
# With no file given it also checks that README.md links to the default.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
	files=("$top/docs/architecture.md")
	if ! grep -q '](docs/architecture\.md)' "$top/README.md"; then
		echo "check-doc-paths: README.md does not link to docs/architecture.md"
		exit 1
	fi
fi

shopt -s nullglob
missing=0
for file in "${files[@]}"; do
	[ -f "$file" ] || { echo "check-doc-paths: no file $file"; exit 1; }
	here=$(cd "$(dirname "$file")" && pwd)
	named=0
	while IFS= read -r word; do
		word=${word%[.,:;]}
		first=${word%%/*}
		last=${word##*/}
		[ -d "$top/$first" ] || [[ $last == ?*.[A-Za-z0-9]* ]] || continue
		named=$((named + 1))
		matches=("$top"/$word)
		if [ ${#matches[@]} -eq 0 ] || [ ! -e "${matches[0]}" ]; then
			echo "$file: $word is not in the repository"
			missing=$((missing + 1))
		fi
	done < <(grep -oP '(?<![\w/.~$-])[\w.+*-]+(?:/[\w.+*-]*)+' "$file" | sort -u)
	# Relative link targets (no scheme), without their anchor.
	while IFS= read -r target; do
		named=$((named + 1))
		if [ ! -e "$here/$target" ]; then
			echo "$file: the link to $target leads nowhere"
			missing=$((missing + 1))
		fi
	done < <(grep -o '](\([^):]*\))' "$file" | sed -E 's/^\]\(//; s/\)$//; s/#.*//' | grep -v '^$' | sort -u)
	if [ "$named" -eq 0 ]; then
		echo "$file: names no path"
		missing=$((missing + 1))
	else
		echo "check-doc-paths: $file names $named paths"
	fi
done
[ "$missing" -eq 0 ]
