#!/usr/bin/env bash
# Builds the legacy sample and plays its "grid" page as a user would, headless and under X11 when
# a display is there: the legacy sampler plug-in's area (built in the tree, found through
# QZ_PLUGIN_FOLDERS) is a legacy window holding a cell view of 26 columns and 1,000,000 rows. The
# script splits it into two panes, selects by dragging past the lower pane's bottom (which
# scrolls it), extends the selection with a Shift-click, widens column A and pages down; the
# alert tells what the grid shows at the end, and the snapshots are the same on both displays.
#   grid_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-grid)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
expected='grid: panes 2x1, selection B9:E21, current B9, column A 110, rows from 1 and 26'

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" grid.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" grid-start grid-split grid-selected grid-extended grid-sized grid-scrolled
  # The frames of column B in their colours, the split bar between the panes, and the cells the
  # drag selected (C20, shown inverted) and not (D20).
  expect_pixels "$2" grid-start 180,40=#DC0528 180,280=#DC4128
  expect_pixels "$2" grid-split 100,160=#F0F0F0 100,162=#A0A0A0
  expect_pixels "$2" grid-selected 260,172=#000000 340,172=#FFFFFF
  expect_pixels "$2" grid-extended 380,200=#000000
}

play_headless_and_x11
x11_was_played || exit 0
