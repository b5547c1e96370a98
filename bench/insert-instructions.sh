#!/usr/bin/env bash
# Instructions one SQL INSERT round of bench/methods' Insert_work takes (a bound id and name into
# a new row, in one transaction), counted by callgrind next to the same round in python3's
# sqlite3: steadier than times on a loaded machine. Each side runs once with 5,000 rows and once
# with one, each on a new data file; the difference is divided by 4,999. Needs valgrind and a
# release build:
#   bash bench/insert-instructions.sh [build/release-test/bin] [QZDESKRUN]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release-test/bin}
QZDESKRUN=${2:-$BIN/qzdeskrun}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

count() {  # COMMAND...: the instructions callgrind counted
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | sed -n 's/.*refs: *//p' | tr -d ,
}
for rows in 1 5000; do
  cp -r bench/methods "$WORK/m$rows"
  printf '%s\nAlert(String($r))\n' '$r:=Insert_work' >"$WORK/m$rows/database-methods/onStartup.txt"
  # A loop written otherwise would keep 5,000 rows on both sides and the difference would read 0.
  grep -qF 'For ($i;1;5000)' "$WORK/m$rows/methods/Insert_work.txt" ||
    { echo "insert-instructions: Insert_work's loop is not 'For (\$i;1;5000)'" >&2; exit 1; }
  sed -i "s/For (\$i;1;5000)/For (\$i;1;$rows)/" "$WORK/m$rows/methods/Insert_work.txt"
  "$BIN/qzbuild" "$WORK/m$rows" "$WORK/m$rows.QZB" >/dev/null
done
qz=$(( ($(QZ_DISPLAY=headless count "$QZDESKRUN" "$WORK/m5000.QZB") -
        $(QZ_DISPLAY=headless count "$QZDESKRUN" "$WORK/m1.QZB")) / 4999 ))
echo "qzdeskrun: $qz instructions per INSERT round"
# python3 may be a launcher script: callgrind counts the interpreter itself.
PYTHON=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)
if [ -n "$PYTHON" ]; then
  cat >"$WORK/insert.py" <<'PY'
import sqlite3
import sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=NORMAL")
db.execute("CREATE TABLE IF NOT EXISTS Person(id INTEGER, name TEXT)")
db.execute("CREATE INDEX IF NOT EXISTS person_id ON Person(id)")
first = db.execute("SELECT COUNT(*) FROM Person").fetchone()[0]
db.execute("BEGIN")
for i in range(1, int(sys.argv[2]) + 1):
    id = first + i
    db.execute("INSERT INTO Person (id, name) VALUES (?, ?)", (id, "Person " + str(id)))
db.execute("COMMIT")
PY
  py=$(( ($(count "$PYTHON" "$WORK/insert.py" "$WORK/p5000.sqlite" 5000) -
          $(count "$PYTHON" "$WORK/insert.py" "$WORK/p1.sqlite" 1)) / 4999 ))
  echo "python3:   $py instructions per INSERT round"
  awk -v a="$qz" -v b="$py" 'BEGIN { printf "ratio:     %.2f\n", a / b }'
fi
