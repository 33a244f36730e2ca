#!/usr/bin/env bash
# Rebuilds save.txt, the text inside a saved-table file, from save-table.txt
# with sha256sum: the check line that saves start with, then the table's text.
# The file is checked in; run this only to change it.
#   tests/common/data/make_save.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
digest=$(sha256sum "$here/save-table.txt" | cut -d' ' -f1)
{ printf -- '-- save sha256: %s -- save end --\n' "$digest"; cat "$here/save-table.txt"; } >"$here/save.txt"
