#!/usr/bin/env bash
# Builds the legacy sample and plays the tool bars chooser of its "editor" page, headless and
# under X11 when a display is there: the last button of the editor's main bar opens the chooser,
# a dialog of the program's own on the form "ToolbarsUser" whose plug-in area is a legacy check
# list of the editor's bars, drawn and clicked in that area. A bar unticked and cancelled stays;
# the main bar unticked and confirmed goes. The alert tells where the bars are at the end; the
# snapshots are the same on both displays.
#   toolbars_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-toolbars)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"* "$work/SamplerEditor.RSR"
  (cd "$work" && play_events "$1" "$2" toolbars.events 'editor: Main hidden, Align left, Menus top, status shown' \
    "$work/Legacy.QZB" "$work/Legacy.QZD") || exit 1
  expect_snapshots "$2" toolbars-start toolbars-unticked toolbars-main-hidden
  # The check list in the dialog's area: the bars' names in dark on a light ground, the main
  # bar's box empty and the others ticked.
  has_pixel "$2" toolbars-unticked 32 32 120 74 'r < 100' || { echo "the $1 chooser shows no names"; exit 1; }
  has_pixel "$2" toolbars-unticked 32 32 120 74 'r > 200' || { echo "the $1 chooser's list is not drawn"; exit 1; }
  has_pixel "$2" toolbars-unticked 12 35 21 44 'r < 100' || { echo "the $1 chooser's first bar is not ticked"; exit 1; }
  ! has_pixel "$2" toolbars-unticked 12 49 21 58 'r < 100' || { echo "the $1 chooser's main bar is still ticked"; exit 1; }
  # The main bar gone: the cells move up where it was.
  ! same_box "$2" toolbars-start toolbars-main-hidden 40 30 300 50 || { echo "the $1 main bar did not go"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
