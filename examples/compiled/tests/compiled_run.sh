#!/usr/bin/env bash
# Builds the compiled sample (and the other samples that run headless without an event script and
# change no method text, which a compiled database refuses), runs
# each interpreted, compiles it from the command line, runs it compiled and compares the two
# outputs line for line. The compiled sample's methods of numbers, texts, process variables and
# records run as generated code; the methods the compiler leaves interpreted (commands) run interpreted
# in the same run.
#   compiled_run.sh QZBUILD QZDESKRUN EXAMPLES_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/compiled-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QZ_DISPLAY=headless
# The C compiler runs once a method text: the samples' runs compiled again (changed, refused) find
# the rest made, and so does the other build's suite when scripts/test names one folder for both.
export QZ_NATIVE_CODE_CACHE=${QZ_TEST_NATIVE_CODE:-$work/native-code}

# The interpreted output with each run of repeated stack alerts as one: an interpreted error method
# called that deep may find the stack short too, depending on how much stack the build's frames
# take. Compiled code stops early enough that its error method has room: its output is taken as it
# is, so an alert shown twice there still fails.
folded() { awk -v alert="Not enough stack space to complete the current method." '!($0 == alert && previous == alert); {previous = $0}' "$1"; }

samples=(compiled calls hello spinner formulas processes semantics notebook sql expenses safety archive objectlib
  busyquit)
# Each run gets a structure of its own and a new data file beside it, and a home of its own for the
# documents it writes (set in a subshell, so that it does not stay set for the runs after the loop).
# Their processes never end by themselves: a second of the quit's wait spins them, not five
# (sample.busyquit keeps the whole wait).
in_home() {  # SAMPLE COMMAND...
  (
  export HOME="$work/$1/home" XDG_DATA_HOME="$work/$1/home/.local/share"
  case $1 in spinner | busyquit) export QZ_QUIT_WAIT_TICKS=60 ;; esac
  shift
  "$@"
  )
}
# The program builds each structure as qzbuild does (--build) in the start that first opens it:
# the interpreted run builds its own, and one start builds and compiles them all, each after a
# line naming it.
compile=()
for sample in "${samples[@]}"; do
  mkdir -p "$work/$sample/interpreted" "$work/$sample/compiled"
  # The semantics sample ends on an error no method handles: the run fails, the same both ways.
  status=0
  in_home "$sample" "$qzdeskrun" --build "$examples/$sample" --interpreted "$work/$sample/interpreted/$sample.QZB" \
    >"$work/$sample/interpreted.txt" 2>/dev/null || status=$?
  [ -e "$work/$sample/interpreted/$sample.QZB" ] || { echo "$sample did not build"; exit 1; }
  echo "$status" >"$work/$sample/interpreted.status"
  compile+=(--build "$examples/$sample" "$work/$sample/compiled/$sample.QZB")
done
compiled_all=$(HOME="$work/compile-home" XDG_DATA_HOME="$work/compile-home/.local/share" \
  "$qzdeskrun" --design --compile "${compile[@]}" 2>&1) || { echo "compiling the samples failed: $compiled_all"; exit 1; }

for sample in "${samples[@]}"; do
  structure="$work/$sample/compiled/$sample.QZB"
  # This structure's part of the compiling start's output; its lines on the standard error name it.
  compiled=$(awk -v mine="Compiling $structure" '/^Compiling / {on = ($0 == mine); next} on' <<<"$compiled_all")
  grep "^Compiled in" <<<"$compiled" | sed "s/^/$sample: /"
  grep -q "^Compiled in .* s: 0 errors" <<<"$compiled" || { echo "$sample did not compile: $compiled"; exit 1; }
  # Compiling runs none of the application's methods: neither its start-up nor its exit method.
  if grep -v -e "^Compiled in" -e "^qzdeskrun: " <<<"$compiled"; then
    echo "compiling $sample ran its methods"
    exit 1
  fi
  # The compiled sample's methods of numbers, texts, process variables, records and values of no
  # kind shown get code, and its error method, its faults through pointers (Guarded) and its BLOB
  # made by a command (Blobbed), its formulas (Formulas), its query (Runs_over), its arrays by
  # name and BLOB commands (Stocked), its methods run by name (Executed), its records changed
  # and ordered by formula (Reordered), and its lines a command's error stops, loops on a process
  # variable and a call of itself (Kept); two of the 25 do not:
  # Noted, whose formula reads its parameter (the symbol text says why), and one the symbol text
  # leaves unnamed.
  if [ "$sample" = compiled ] && ! grep -q " 23 of 25 methods compiled" <<<"$compiled"; then
    echo "the compiled sample's methods were not all compiled: $compiled"
    exit 1
  fi
  # The symbol text names each method left interpreted and each variable given no kind, and why.
  if [ "$sample" = compiled ]; then
    symbols="$work/$sample/compiled/${sample}_symbols.txt"
    for line in $'interpreted\tNoted\tline 4: a text run as code names a parameter\r' \
                $'variable interpreted\tvNote\tgiven a value of no known kind, or written out of sight, by Noted\r'; do
      grep -qxF "$line" "$symbols" || { echo "the symbol text lacks \"$line\":"; cat "$symbols"; exit 1; }
    done
  fi
  # The spinner's endless loop and endless recursion are generated code: the ticks of the other
  # process come while they spin, and the quit aborts them.
  if [ "$sample" = spinner ] && ! grep -q " 6 of 8 methods compiled" <<<"$compiled"; then
    echo "the spinner was not compiled: $compiled"
    exit 1
  fi
  rm -f "$work/$sample/compiled/$sample.QZD"*
  compiledStatus=0
  # A process that never gives the processor up holds the run for ever: one that hangs fails.
  in_home "$sample" timeout -k 10 600 "$qzdeskrun" --compiled "$structure" >"$work/$sample/compiled.txt" 2>/dev/null ||
    compiledStatus=$?
  status=$(<"$work/$sample/interpreted.status")
  if [ "$status" != "$compiledStatus" ]; then
    echo "$sample ends with $compiledStatus compiled, $status interpreted"
    exit 1
  fi
  if ! diff <(folded "$work/$sample/interpreted.txt") "$work/$sample/compiled.txt"; then
    echo "$sample gives another output compiled"
    exit 1
  fi
  # Each fault is caught at its own method and line, and the lines after it go on.
  if [ "$sample" = compiled ]; then
    expected=$'caught 53 in Guarded at line 7\ncaught 59 in Guarded at line 10\nguarded 35 3\nblob 5'
    [ "$(head -4 "$work/$sample/compiled.txt")" = "$expected" ] ||
      { echo "the faults were not caught where they are:"; head -4 "$work/$sample/compiled.txt"; exit 1; }
  fi
  echo "$sample: $(wc -l <"$work/$sample/compiled.txt") lines, the same compiled"
done

# A method changed after compiling runs interpreted, as changed, until the next compile: its
# code's source sum is no longer that of its tokens. Here Fib gets the tokens of another Fib.
mkdir -p "$work/edited/source" "$work/edited/app"
export HOME="$work/edited/home" XDG_DATA_HOME="$work/edited/home/.local/share"
cp -r "$examples/compiled/." "$work/edited/source/"
printf '%s\n' '// Changed after compiling: no longer a recursion.' '$0:=$1+1000' >"$work/edited/source/methods/Fib.txt"
"$qzbuild" "$work/edited/source" "$work/edited/changed.QZB" >/dev/null
cp "$work/compiled/compiled/compiled.QZB" "$work/edited/app/"
python3 -S - "$work/edited/app/compiled.QZB" "$work/edited/changed.QZB" <<'PY'
import sqlite3, sys
tokens = int.from_bytes(b"CCQz", "big")
db, changed = sqlite3.connect(sys.argv[1]), sqlite3.connect(sys.argv[2])
query = "SELECT id, data FROM resources WHERE type = ?"
old = dict(db.execute(query, (tokens,)).fetchall())
new = dict(changed.execute(query, (tokens,)).fetchall())
# The two builds number the methods alike: Fib is the one whose tokens differ.
(fib,) = [i for i in new if old.get(i) != new[i]]
db.execute("UPDATE resources SET data = ? WHERE type = ? AND id = ?", (new[fib], tokens, fib))
db.commit()
PY
"$qzdeskrun" --compiled "$work/edited/app/compiled.QZB" --data "$work/edited/app/compiled.QZD" >"$work/edited/changed.txt" 2>"$work/edited/err.txt"
sed 's/^fib 6765$/fib 1020/' "$work/compiled/interpreted.txt" >"$work/edited/expected.txt"
diff "$work/edited/expected.txt" "$work/edited/changed.txt" || { echo "the changed method did not run as changed"; exit 1; }
! grep -q 'is damaged' "$work/edited/err.txt" || { echo "a changed method was taken for damaged code"; exit 1; }
recompiled=$("$qzdeskrun" --design --compile "$work/edited/app/compiled.QZB" 2>&1)
grep -q " 23 of 25 methods compiled" <<<"$recompiled" || { echo "the changed sample did not compile: $recompiled"; exit 1; }
rm -f "$work/edited/app/compiled.QZD"*
"$qzdeskrun" --compiled "$work/edited/app/compiled.QZB" --data "$work/edited/app/compiled.QZD" >"$work/edited/recompiled.txt" 2>/dev/null
diff "$work/edited/expected.txt" "$work/edited/recompiled.txt" || { echo "the recompiled method runs otherwise"; exit 1; }
echo "changed after compiling: ran interpreted as changed, then compiled again, the same"

# Damaged code is refused: each method whose code resource has a byte changed runs interpreted,
# said once on the standard error, and the output stays the same.
mkdir -p "$work/damaged"
export HOME="$work/damaged/home" XDG_DATA_HOME="$work/damaged/home/.local/share"
cp "$work/compiled/compiled/compiled.QZB" "$work/damaged/"
python3 -S - "$work/damaged/compiled.QZB" <<'PY'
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
# A value of another kind given to a compiled parameter by an interpreted caller (a process
# variable of no known kind keeps onStartup interpreted): a text to Fib's number, a number to
# Hailed's text (a text by its use, joined with one). The call is refused with its error at the
# caller's method and line, and the caller's line stops there, as at an error of its own.
export HOME="$work/refused/home" XDG_DATA_HOME="$work/refused/home/.local/share"
for call in 'Fib("x")' 'Hailed(5)'; do
  rm -rf "$work/refused/source" "$work/refused/app" && mkdir -p "$work/refused/source" "$work/refused/app"
  cp -r "$examples/compiled/." "$work/refused/source/"
  printf '%s\n' '$0:="Hail, "+$1' >"$work/refused/source/methods/Hailed.txt"
  printf '%s\n' 'vNote:="a"' 'ALERT("before")' "ALERT(String($call))" 'ALERT("after")' \
    >"$work/refused/source/database-methods/onStartup.txt"
  "$qzbuild" "$work/refused/source" "$work/refused/app/refused.QZB" >/dev/null
  "$qzdeskrun" --design --compile "$work/refused/app/refused.QZB" >/dev/null 2>&1
  status=0
  "$qzdeskrun" --compiled "$work/refused/app/refused.QZB" --data "$work/refused/app/refused.QZD" \
    >"$work/refused/out.txt" 2>/dev/null || status=$?
  printf '%s\n' before 'Runtime error in method "onStartup", line 3:' \
    '  The parameter cannot be converted to the type that the method declares.' \
    "  > Alert(String(${call/(/ (}))" >"$work/refused/expected.txt"
  diff "$work/refused/expected.txt" "$work/refused/out.txt" ||
    { echo "the refused parameter of $call was not shown at its caller's line, or the caller went on"; exit 1; }
  [ "$status" != 0 ] || { echo "the run with a refused parameter ($call) ended as a success"; exit 1; }
  echo "$call from an interpreted caller: refused at the caller's line"
done
cat "$work/compiled/compiled.txt"
echo "compiled run done"
