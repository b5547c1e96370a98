#!/usr/bin/env bash
# Builds the compiled sample (and the calls, hello and spinner samples), runs each interpreted, compiles it
# from the command line, runs it compiled and compares the two outputs line for line. The
# compiled sample's methods of numbers and texts run as generated code; the methods the compiler
# leaves interpreted (commands) run interpreted in the same run.
#   compiled_run.sh QZBUILD QZDESKRUN EXAMPLES_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/compiled-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QZ_DISPLAY=headless

for sample in compiled calls hello spinner; do
  # Each run gets a structure of its own and a new data file beside it.
  mkdir -p "$work/$sample/interpreted" "$work/$sample/compiled"
  "$qzbuild" "$examples/$sample" "$work/$sample/interpreted/$sample.QZB" >/dev/null
  cp "$work/$sample/interpreted/$sample.QZB" "$work/$sample/compiled/"
  "$qzdeskrun" --interpreted "$work/$sample/interpreted/$sample.QZB" >"$work/$sample/interpreted.txt" 2>/dev/null
  structure="$work/$sample/compiled/$sample.QZB"
  compiled=$("$qzdeskrun" --design --compile "$structure" 2>&1)
  grep "^Compiled in" <<<"$compiled" | sed "s/^/$sample: /"
  grep -q "^Compiled in .* s: 0 errors" <<<"$compiled" || { echo "$sample did not compile: $compiled"; exit 1; }
  # All of the compiled sample's methods of numbers and texts get code; the two that call commands do not.
  if [ "$sample" = compiled ] && ! grep -q " 8 of 11 methods compiled" <<<"$compiled"; then
    echo "the compiled sample's methods were not all compiled: $compiled"
    exit 1
  fi
  # The spinner's endless loop is generated code: the ticks of the other process come while it
  # spins, and the quit aborts it.
  if [ "$sample" = spinner ] && ! grep -q " 1 of 3 methods compiled" <<<"$compiled"; then
    echo "the spinner was not compiled: $compiled"
    exit 1
  fi
  rm -f "$work/$sample/compiled/$sample.QZD"*
  "$qzdeskrun" --compiled "$structure" >"$work/$sample/compiled.txt" 2>/dev/null
  if ! diff "$work/$sample/interpreted.txt" "$work/$sample/compiled.txt"; then
    echo "$sample gives another output compiled"
    exit 1
  fi
  echo "$sample: $(wc -l <"$work/$sample/compiled.txt") lines, the same compiled"
done

# Damaged code is refused: each method whose code resource has a byte changed runs interpreted,
# said once on the standard error, and the output stays the same.
mkdir -p "$work/damaged"
cp "$work/compiled/compiled/compiled.QZB" "$work/damaged/"
python3 - "$work/damaged/compiled.QZB" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
mx86 = int.from_bytes(b"MX86", "big")
for rowid, data in db.execute("SELECT rowid, data FROM resources WHERE type = ?", (mx86,)).fetchall():
    changed = bytearray(data)
    changed[20] ^= 0x55
    db.execute("UPDATE resources SET data = ? WHERE rowid = ?", (bytes(changed), rowid))
db.commit()
PY
"$qzdeskrun" --compiled "$work/damaged/compiled.QZB" --data "$work/damaged/compiled.QZD" >"$work/damaged/out.txt" 2>"$work/damaged/err.txt"
diff "$work/compiled/interpreted.txt" "$work/damaged/out.txt" || { echo "damaged code changed the output"; exit 1; }
grep -q 'the compiled code of method "Fib" is damaged: the method runs interpreted' "$work/damaged/err.txt" ||
  { echo "the damaged code was not refused:"; cat "$work/damaged/err.txt"; exit 1; }
echo "damaged code refused: $(grep -c 'is damaged' "$work/damaged/err.txt") methods ran interpreted"
cat "$work/compiled/compiled.txt"
echo "compiled run done"
