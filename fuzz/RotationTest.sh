#!/usr/bin/env bash
# CI's longer fuzz pass takes a slice of the targets a run (scripts/fuzz-rotation): each run as
# many different targets as asked, and every target within ceil(targets / slice) consecutive runs,
# from any run on.
#   RotationTest.sh ROTATION_SCRIPT TARGETS_FILE
set -euo pipefail
rotation=$1 names=$2
total=$(wc -l <"$names")
for count in 1 2 4 15 "$total" $((total + 3)); do
  expected=$count
  [ "$expected" -le "$total" ] || expected=$total
  runs=$(( (total + expected - 1) / expected ))
  for start in 0 7 1234; do
    declare -A seen=()
    for ((run = start; run < start + runs; ++run)); do
      chosen=$(bash "$rotation" "$run" "$count" <"$names")
      [ "$(sort -u <<<"$chosen" | wc -l)" = "$expected" ] || { echo "run $run of $count: $(tr '\n' ' ' <<<"$chosen")"; exit 1; }
      while read -r t; do seen[$t]=1; done <<<"$chosen"
    done
    [ "${#seen[@]}" = "$total" ] || { echo "slices of $count from run $start took ${#seen[@]} of $total targets"; exit 1; }
    unset seen
  done
done
# A run number or count that is not a whole number is refused, never taken for an empty slice.
for bad in "abc 3" "3 x" "-1 3" ""; do
  if bash "$rotation" $bad <"$names" >/dev/null 2>&1; then echo "fuzz-rotation $bad was taken"; exit 1; fi
done
echo "every target within its turn"
