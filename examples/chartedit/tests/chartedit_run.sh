#!/usr/bin/env bash
# Builds the chart editing sample and plays its event script as a user would, headless and under
# X11 (scripts/with-xvfb): in a chart area on a record's form the script drags out a rectangle,
# shift-drags a line onto the diagonal, types a text, rubber-band selects, groups from the area's
# Draw menu and undoes it, nudges and widens the rectangle, fills it black from the pattern
# palette the chart draws in that menu, drags out a second rectangle in the chart's window of its
# own and zooms it in and back from the application's menu bar, which holds the chart's menus
# meanwhile, cancels the graph's
# options dialog opened by a double click, selects the chart's legend with a click and moves it
# inside the chart with a control-drag, and accepts the record;
# shown again, the record has the same drawing; its scroll bars are shown from the Draw menu's
# View item, the Page menu zooms in, the bars' arrows scroll and Actual Size zooms back. Both
# runs print the same and take the same snapshots.
#   chartedit_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder chartedit)
trap 'rm -rf "$work"' EXIT
sample_build "$work/ChartEdit.QZB"
expected='edited 1
kept 0: 5 objects 5 6 10 1 6, shown again 1'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$work/ChartEdit.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/chartedit.events" --snapshots "$work/$2" "$work/ChartEdit.QZB" \
    --data "$work/ChartEdit.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in start rectangle line text marquee grouped undone resized palette filled session sessiondrag sessionzoomed cancelled legend reopened scrollbars zoomed scrolled actual; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The rectangle's frame where it was dragged, white inside; nothing there before.
  expect_pixels "$2" start 40,100=#FFFFFF
  expect_pixels "$2" rectangle 40,100=#000000 100,100=#FFFFFF 170,100=#FFFFFF
  # The line on the diagonal: dark about its middle.
  has_pixel "$2" line 105 245 116 256 'r < 128' || { echo "the $1 run: no line on the diagonal"; exit 1; }
  # Nudged two points right and widened to 222: black inside once filled.
  expect_pixels "$2" resized 42,100=#000000 40,100=#FFFFFF 222,100=#000000 130,100=#FFFFFF
  # The pattern palette the chart draws in the Draw menu: its white and black cells, the patterns.
  expect_pixels "$2" palette 56,14=#FFFFFF 90,14=#000000
  expect_pixels "$2" filled 130,100=#000000 222,100=#000000 223,100=#FFFFFF
  # The window of its own shows the same drawing, below the chart's menus and tools.
  expect_pixels "$2" session 120,90=#000000 300,115=#FFFFFF
  # A rectangle dragged out there with its own tools; it comes back to the form's area.
  expect_pixels "$2" sessiondrag 300,135=#000000 350,115=#FFFFFF 120,90=#000000 520,300=#FFFFFF
  # Zoom In from the application's bar: at 200 % the chart's second column fills that point.
  expect_pixels "$2" sessionzoomed 520,300=#D02020 120,90=#FFFFFF
  expect_pixels "$2" cancelled 310,135=#000000 330,135=#FFFFFF
  # The legend's key moved from the chart's right into its plot, 30 left and 60 down.
  expect_pixels "$2" cancelled 542,248=#D02020 511,308=#FFFFFF
  expect_pixels "$2" legend 542,248=#FFFFFF 511,308=#D02020
  # Shown again from its record: the filled rectangle, the line and the text.
  expect_pixels "$2" reopened 130,100=#000000 300,100=#FFFFFF 310,135=#000000
  has_pixel "$2" reopened 40 365 90 385 'r < 128' || { echo "the $1 run: the text did not come back"; exit 1; }
  # The scroll bars: the vertical thumb at the top of its track, the horizontal bar's left arrow
  # at the area's left; the drawing where it was.
  expect_pixels "$2" scrollbars 603,75=#DDDDDD 603,200=#EEEEEE 12,399=#DDDDDD 130,100=#000000
  # At 200 % about the centre the filled rectangle's lower left shows at the content's top.
  expect_pixels "$2" zoomed 100,65=#000000 130,100=#FFFFFF
  # 32 pixels further down and right it is gone.
  expect_pixels "$2" scrolled 100,65=#FFFFFF
  # Back at 100 % about the new centre: the drawing 16 pixels up and left of where it was.
  expect_pixels "$2" actual 30,70=#000000 215,140=#FFFFFF 205,130=#000000
  if cmp -s "$work/$2/start.png" "$work/$2/rectangle.png"; then echo "the $1 run: the drag made nothing"; exit 1; fi
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
