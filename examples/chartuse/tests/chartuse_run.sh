#!/usr/bin/env bash
# Builds the chart use sample and plays its event scripts as a user would, headless and under X11
# (scripts/with-xvfb), with the sanitizers in the suite's build:
# - keep.events: sketches kept in their record's picture field by the form's chart area when it
#   loses the focus: an emptied drawing is kept without asking; one too big for a picture asks
#   (ct_AutoSaveError) on the click that took the focus, and that click still counts; the data
#   alone is kept when chosen; a chart document whose XY graph has the three-dimensional layout
#   is refused with its text.
#   chartuse_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder chartuse)
trap 'rm -rf "$work"' EXIT
sample_build "$work/ChartUse.QZB"

keep_expected='emptied: accepted 1, notes 1, 0 objects kept
too big: accepted 1, notes 2, 0 objects kept
data only: accepted 1, notes 0, 3 objects kept
xy in the deep layout: 1004 The document is damaged: a graph'"'"'s record does not have its chart type'"'"'s layout. Saved again: 0'

run() {  # MODE FOLDER
  cp "$sample/../../fuzz/regressions/chart_document/xy-graph-in-the-deep-layout.QCT" "$work/xy-deep.QCT"
  rm -rf "$work/ChartUse.QZD"*
  # Documents the methods name alone are in the current folder.
  (cd "$work" && play_events "$1" "$2" keep.events "$keep_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  expect_snapshots "$2" emptied asked declined
  # Emptied: the area white where the chart stood.
  expect_pixels "$2" emptied 450,300=#FFFFFF
}

play_headless_and_x11
