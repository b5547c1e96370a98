#!/usr/bin/env bash
# Builds the cities sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): a hierarchical list built by the list commands is
# expanded and clicked; the colour entry's choice list is edited in its dialog (a new item typed
# in place) and the pop-up fed by that choice list then offers the new colour.
#   cities_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/cities-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/Cities.QZB" >/dev/null
expected='Shown 3 of 5, selected Lyon, events 4 31 4 
Colour Blue, pop-up Blue, stored: Red Green Blue '

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  # Each run starts from the structure as built: the first run stored its edited choice list.
  "$qzbuild" "$sample" "$work/Cities.QZB" >/dev/null
  rm -f "$work/Cities.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/cities.events" --snapshots "$work/$2" "$work/Cities.QZB" \
    --data "$work/Cities.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # Shown: row 1 selected in a list without the focus. Selected: Lyon, on row 4 once Paris is
  # expanded, in the focused list. Editor: the new third item being typed. Chosen: the list keeps
  # Lyon while the pop-up has the focus.
  expect_pixels "$2" shown 150,20=#D4D4D4 150,76=#FFFFFF
  expect_pixels "$2" selected 150,76=#3377D4 150,20=#FFFFFF
  expect_pixels "$2" editor 200,84=#3377D4
  expect_pixels "$2" chosen 150,76=#D4D4D4 150,150=#FFFFFF
}

play_headless_and_x11 || exit 0
