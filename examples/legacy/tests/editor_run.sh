#!/usr/bin/env bash
# Builds the legacy sample and plays its "editor" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area holds a legacy editor whose content
# is a cell view, with a menu tool bar and a tool bar at the top, a bar at the left and a status
# bar with a progress indicator, all built from the page's resources under one profile. The
# script drags the left bar by its grip onto the top, then the tool bar into the cells, where it
# floats in a window of its own; the alert tells where the bars are at the end, and the
# snapshots are the same on both displays.
#   editor_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-editor)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
expected='editor: Main floating, Align top, Menus top, status shown'

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" editor.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" editor-start editor-left-on-top editor-floating
  # The left column of the cells starts right of the left bar at the start, at the area's edge
  # once the bar went to the top.
  ! same_box "$2" editor-start editor-left-on-top 10 110 40 130 || { echo "the left bar did not move"; exit 1; }
  # The floating tool bar's window over the cells, where the cells showed before.
  ! same_box "$2" editor-left-on-top editor-floating 250 200 340 290 || { echo "the tool bar does not float"; exit 1; }
}

play_headless_and_x11 || exit 0
