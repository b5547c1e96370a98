#!/usr/bin/env bash
# Builds the controls sample and plays its event script as a user would, headless, and under
# X11 when a display is there (scripts/with-xvfb): a button pressed and released, a scroll bar's
# thumb held and dragged, a stepper's arrow held and clicked. The snapshots must show the
# pressed and released looks, and the values must reach the form's variables.
#   controls_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder controls)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Controls.QZB"
# The drag moves the thumb 75 pixels of a 151-pixel track over a range of 90: 44. The stepper
# goes 0, 2 (held), 4, 6. Each step of the live scroll bar's drag is a data change.
expected='Button clicked 1 times, scroll bar at 44, stepper at 6, 4 live changes'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Controls.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/controls.events" --snapshots "$work/$2" "$work/Controls.QZB" \
    --data "$work/Controls.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # Faces: 221 grey at rest, 187 while pressed.
  expect_pixels "$2" button-pressed 15,15=#BBBBBB
  expect_pixels "$2" button-released 15,15=#DDDDDD
  expect_pixels "$2" thumb-pressed 29,63=#BBBBBB
  expect_pixels "$2" stepper-pressed 14,94=#BBBBBB 14,126=#DDDDDD
  expect_pixels "$2" stepped 14,94=#DDDDDD 14,126=#DDDDDD
}

play_headless_and_x11
x11_was_played || exit 0
