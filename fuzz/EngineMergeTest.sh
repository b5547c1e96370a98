#!/usr/bin/env bash
# The replay program's fuzzing mode merges inputs as libFuzzer does: the engine starts the program
# again for the merge's inner run, which must fuzz the same target (it once replayed the engine's
# flags as files, and the merge started it again without end). A build without the engine refuses
# the fuzzing mode.
#   EngineMergeTest.sh PROGRAM ON|OFF SCRATCH_FOLDER
set -euo pipefail
program=$1 engine=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/in" "$scratch/out"
printf '{"a":[1,2,{"b":null}],"c":"d"}' >"$scratch/in/object"
printf '[true,false' >"$scratch/in/cut"
printf '"text"' >"$scratch/in/text"
cp "$scratch/in/text" "$scratch/in/same"
if [ "$engine" != ON ]; then
  if "$program" --fuzz json -runs=0 "$scratch/in" >"$scratch/log" 2>&1; then
    echo "the fuzzing mode ran in a build without the engine"
    exit 1
  fi
  grep -q "this build has no fuzzing engine" "$scratch/log" || { cat "$scratch/log"; exit 1; }
  echo "refused without the engine"
  exit 0
fi
if ! timeout $((120 * ${QZ_TEST_TIMEOUT_FACTOR:-1})) "$program" --fuzz json -merge=1 "$scratch/out" "$scratch/in" \
       >"$scratch/log" 2>&1; then
  tail -n 20 "$scratch/log"
  echo "the merge failed or did not end"
  exit 1
fi
if grep -q "MERGE-OUTER: attempt 2" "$scratch/log"; then
  echo "the merge had to start its inner run again"
  exit 1
fi
grep -q "MERGE-OUTER: .* new files with" "$scratch/log" || { tail -n 20 "$scratch/log"; exit 1; }
# What it keeps are given inputs, named by their contents' SHA-1; the two same ones count once.
kept=0
for f in "$scratch/out"/*; do
  [ -f "$f" ] || continue
  [ "$(basename "$f")" = "$(sha1sum "$f" | cut -c1-40)" ] || { echo "$f is not named by its SHA-1"; exit 1; }
  cmp -s "$f" "$scratch/in/object" || cmp -s "$f" "$scratch/in/cut" || cmp -s "$f" "$scratch/in/text" ||
    { echo "$f is none of the inputs"; exit 1; }
  kept=$((kept + 1))
done
if [ "$kept" -lt 1 ] || [ "$kept" -gt 3 ]; then
  echo "the merge kept $kept of 3 different inputs"
  exit 1
fi
echo "merged: $kept of 4 inputs kept"
