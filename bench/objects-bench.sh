#!/usr/bin/env bash
# Objects and text building side by side with CPython in one run: an object used as a dictionary
# (200,000 properties set and 200,000 read by short names), a text built by 200,000 appends of
# String($i%10), a line of a field and a separator appended per record over 100,000 records, and
# a report line per record of a field, a tab, a number's text and a return (python3: a dict, str
# concatenation, the rows of a sqlite3 file). The methods are bench/objects', the Python program
# bench/objects/objects.py; each side prints its best of five rounds. The
# records are made once, before the timed work. Needs an optimised build:
#   cmake --build build/release-test --target qzbuild qzdeskrun
#   bash bench/objects-bench.sh [build/release-test/bin]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:-build/release-test/bin}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QZ_DISPLAY=headless XDG_CONFIG_HOME="$WORK/config"
"$BIN/qzbuild" bench/objects "$WORK/Objects.QZB" >/dev/null
"$BIN/qzdeskrun" "$WORK/Objects.QZB" 2>/dev/null | grep '^bench ' >"$WORK/qz.txt"
python3 bench/objects/objects.py "$WORK/objects.sqlite" >"$WORK/py.txt"
printf '%-8s %12s %12s %8s\n' work "qzdeskrun ms" "python3 ms" ratio
join -j 2 <(sort -k2 "$WORK/qz.txt") <(sort -k2 "$WORK/py.txt") |
  awk '{ if ($4 != $7) print "results differ: " $0 > "/dev/stderr";
         printf "%-8s %12s %12s %8.2f\n", $1, $3, $6, ($6 > 0 ? $3 / $6 : 0) }'
