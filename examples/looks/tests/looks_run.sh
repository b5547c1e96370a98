#!/usr/bin/env bash
# Builds the looks sample and plays its event script as a user would, in the Windows looks with
# visual styles on and off, headless and under X11 when a display is there (scripts/with-xvfb).
# The snapshots must show each look (probed where the two differ) and the clicks must reach the
# form's variables in both.
#   looks_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder looks)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Looks.QZB"
expected='Pushed 1 times, check box 0, tab 2, grid cell 4'

play() {  # MODE FOLDER THEMED
  mkdir -p "$work/$2"
  rm -f "$work/Looks.QZD"*
  QZ_LOOK=windows QZ_WINDOWS_THEMED=$3 "$qzdeskrun" "--display=$1" --events "$sample/tests/looks.events" \
    --snapshots "$work/$2" "$work/Looks.QZB" --data "$work/Looks.QZD" >"$work/$2.out" 2>"$work/$2.err" ||
    { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
}

run() {  # MODE FOLDER
  # Themed: the push button's face is light grey at rest and pale blue while pressed.
  play "$1" "$2" 1
  expect_pixels "$2" start 15,15=#E1E1E1
  expect_pixels "$2" button-pressed 15,15=#CCE4F7
  # Classic: the same face in the system's button colour, raised then sunken at its corner.
  play "$1" "$2-classic" 0
  expect_pixels "$2-classic" start 15,15=#F0F0F0 10,10=#FFFFFF
  # Pressed, the button has the focus: its black frame, then the pushed face's dark one.
  expect_pixels "$2-classic" button-pressed 10,10=#000000 11,11=#696969
}

play_headless_and_x11
x11_was_played || exit 0
same_snapshots "$work/headless-classic" "$work/x11-classic"
echo "x11 classic run done"
