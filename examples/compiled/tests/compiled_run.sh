#!/usr/bin/env bash
# Builds the compiled sample (and the calls and hello samples), runs each interpreted, compiles it
# from the command line, runs it compiled and compares the two outputs line for line. The
# compiled sample's numeric methods run as generated code; the methods the compiler leaves
# interpreted (texts, commands) run interpreted in the same run.
#   compiled_run.sh QZBUILD QZDESKRUN EXAMPLES_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/compiled-run-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QZ_DISPLAY=headless

for sample in compiled calls hello; do
  # Each run gets a structure of its own and a new data file beside it.
  mkdir -p "$work/$sample/interpreted" "$work/$sample/compiled"
  "$qzbuild" "$examples/$sample" "$work/$sample/interpreted/$sample.QZB" >/dev/null
  cp "$work/$sample/interpreted/$sample.QZB" "$work/$sample/compiled/"
  "$qzdeskrun" --interpreted "$work/$sample/interpreted/$sample.QZB" >"$work/$sample/interpreted.txt" 2>/dev/null
  structure="$work/$sample/compiled/$sample.QZB"
  compiled=$("$qzdeskrun" --design --compile "$structure" 2>&1)
  grep "^Compiled in" <<<"$compiled" | sed "s/^/$sample: /"
  grep -q "^Compiled in .* s: 0 errors" <<<"$compiled" || { echo "$sample did not compile: $compiled"; exit 1; }
  rm -f "$work/$sample/compiled/$sample.QZD"*
  "$qzdeskrun" --compiled "$structure" >"$work/$sample/compiled.txt" 2>/dev/null
  if ! diff "$work/$sample/interpreted.txt" "$work/$sample/compiled.txt"; then
    echo "$sample gives another output compiled"
    exit 1
  fi
  echo "$sample: $(wc -l <"$work/$sample/compiled.txt") lines, the same compiled"
done
cat "$work/compiled/compiled.txt"
echo "compiled run done"
