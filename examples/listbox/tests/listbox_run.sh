#!/usr/bin/env bash
# Builds the list box sample and plays its event script as a user would, headless, and under
# X11 when a display is there (scripts/with-xvfb): ten thousand rows over three arrays and a
# fourth that the method inserts, scrolled by the wheel, sorted by a header click (which the
# column's own method hears first), a cell typed into, rows chosen with shift and the shortcut
# key, a row dragged, a column widened and a country chosen from the drop-down of its cell by
# the arrow keys. The arrays hold the result, which the application
# prints; both runs print the same and take the same snapshots.
#   listbox_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder listbox)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Cities.QZB"
expected='Rows 10000, chosen 10000: 1 
People: 2 3 4 5 1 6 ; first City 7927 Norway; fifth Paris Japan; places 7927 8967
Events: 1 sort, 2 change, 1 resize, 1 move (1 to 5); sorted 10000 rows of 4 columns; header 1 before sort 0'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Cities.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/listbox.events" --snapshots "$work/$2" "$work/Cities.QZB" \
    --data "$work/Cities.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in shown scrolled sorted renamed chosen dragged widened countries country; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
