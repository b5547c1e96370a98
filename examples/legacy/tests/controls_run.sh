#!/usr/bin/env bash
# Builds the legacy sample and plays its "controls" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area is a legacy window of controls bound
# to its commands. The script presses a push button twice and a toggle, holds an auto-repeat
# button that moves a progress bar, ticks a check box, takes a three-state box to mixed, picks a
# radio button, chooses a city from a drop-down's list (a toolbox pop-up window over the page), a
# colour from a colour chooser's grid (a pop-up menu drawn over the page), a font from a font menu
# button, a line width and a dash from their choosers' menus (the last three built from the page's
# resource records), and types into a phone-pattern edit box, whose filter refuses a letter; the alert
# tells what the controls hold at the end, and the snapshots are the same on both displays.
#   controls_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-controls)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
# 31 steps: the press, then one a tick from tick 31 to 60 of the second held.
expected='controls: count 6, bold 1, steps 31, wrap 1, shade 2, left 0, right 1, phone (555) 123-4___, city Quito, colour 6710988, font Liberation Mono, width 2, dash 4, template Invoice'

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" controls.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" controls-start controls-held controls-chosen controls-colour controls-menus controls-typed
  # The colour chosen, 204 + 102 x 256 + 102 x 65536, is the chooser's sample.
  expect_pixels "$2" controls-colour 350,71=#CC6666
  # The progress bar empty at the start, 62% along at the end (31 steps of 2): blue short of x 318.
  expect_pixels "$2" controls-start 300,25=#F0F0F0
  expect_pixels "$2" controls-typed 300,25=#0078D7 340,25=#F0F0F0
  # Wrap and Shade ticked (Shade mixed), Right chosen: their boxes changed.
  ! same_box "$2" controls-start controls-typed 20 63 34 77 || { echo "Wrap is not ticked"; exit 1; }
  ! same_box "$2" controls-start controls-typed 20 87 34 101 || { echo "Shade is not marked"; exit 1; }
  ! same_box "$2" controls-start controls-typed 210 87 224 101 || { echo "Right is not chosen"; exit 1; }
  # The line width chooser's sample: one pixel thick at the start, two once "2 pixels" is chosen.
  expect_pixels "$2" controls-start 130,180=#E1E1E1 130,181=#000000
  expect_pixels "$2" controls-menus 130,180=#000000 130,181=#000000 130,182=#E1E1E1
  # The icon control shows the toolbox's bullet while Wrap is off, its check once ticked.
  ! same_box "$2" controls-start controls-menus 20 210 40 230 || { echo "the icon did not follow Wrap"; exit 1; }
  # The drop-down shows Paris at the start and Quito once chosen; its list is gone again.
  ! same_box "$2" controls-start controls-chosen 242 122 340 140 || { echo "the city did not change"; exit 1; }
  same_box "$2" controls-start controls-chosen 232 150 362 210 || { echo "the drop-down's list stayed"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
