#!/usr/bin/env bash
# Builds the objects sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the panel's load method restyles its objects and
# reads each property back; its buttons move and stretch objects and repaint the objects a
# pattern names. The snapshots must show the objects where the commands put them. Then a chart is
# drawn into a picture variable and shown in a form.
#   objects_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder objects)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Objects.QZB"
expected='title=Renamed colours=255/16776960 font=Courier 16 1 visible=0 enterable=01 rect=200,70,390,90
Box=210,100,300,160 Bar=10,170,390,190
Closed with OK=1, name=AdaBob, locked=
Graph: OK=1 then 1'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Objects.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/panel.events" --snapshots "$work/$2" "$work/Objects.QZB" \
    --data "$work/Objects.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # Styled: the name's area yellow. Moved: the box left its place for 200 pixels across, the bar
  # stretches across the panel. Painted: both swatches red, the plain square still white.
  expect_pixels "$2" styled 380,15=#FFFF00 50,130=#00FF00 300,130=#FFFFFF 200,180=#FFFFFF
  expect_pixels "$2" moved 50,130=#FFFFFF 250,130=#00FF00 200,180=#0000FF 380,180=#0000FF
  expect_pixels "$2" painted 35,215=#FF0000 95,215=#FF0000 155,215=#FFFFFF
  # The chart: the first column (3 of 20) rises to y 242, the third (12) to 130; the legend's
  # swatch beside them.
  expect_pixels "$2" chart 120,265=#4E79A7 120,225=#FFFFFF 320,150=#4E79A7 396,36=#4E79A7
}

play_headless_and_x11
x11_was_played || exit 0
