#!/usr/bin/env bash
# Builds the gauges sample and plays its event script as a user would, in the Windows looks with
# visual styles on and off, headless and under X11 when a display is there (scripts/with-xvfb).
# The 3D button's faces are probed in each look; the clicks must reach the form's variables in
# both looks alike.
#   gauges_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder gauges)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Gauges.QZB"
expected='Bevel 1, toggle 1, dial 50, scale 100, tab 2, season 3'

play() {  # MODE FOLDER THEMED
  mkdir -p "$work/$2"
  rm -f "$work/Gauges.QZD"*
  QZ_LOOK=windows QZ_WINDOWS_THEMED=$3 "$qzdeskrun" "--display=$1" --events "$sample/tests/gauges.events" \
    --snapshots "$work/$2" "$work/Gauges.QZB" --data "$work/Gauges.QZD" >"$work/$2.out" 2>"$work/$2.err" ||
    { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
}

run() {  # MODE FOLDER
  # Themed: the 3D button in the push style has the push button's light face, pale blue pressed.
  play "$1" "$2" 1
  expect_pixels "$2" start 20,20=#E1E1E1
  expect_pixels "$2" bevel-pressed 20,20=#CCE4F7
  # Classic: the system's button face.
  play "$1" "$2-classic" 0
  expect_pixels "$2-classic" start 20,20=#F0F0F0
}

play_headless_and_x11
x11_was_played || exit 0
same_snapshots "$work/headless-classic" "$work/x11-classic"
echo "x11 classic run done"
