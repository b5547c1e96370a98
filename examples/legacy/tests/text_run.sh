#!/usr/bin/env bash
# Builds the legacy sample and plays its "text" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area is a legacy window with a styled
# text frame of several lines and a single-line frame. The script types a text with accents and
# the euro sign, double-clicks its first word, bolds it with the page's Bold button, copies it with
# its Copy button and pastes it into the single-line frame; the alert tells what the frames hold, and
# the snapshots are the same on both displays.
#   text_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-text)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
expected='text: Ada é€ | bold 0-3 | rtf bold | single: Ada'

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" text.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" text-start text-typed text-selected text-bold text-pasted
  # The big frame is white and empty at the start; typed, its first line has ink; bold, the word
  # is wider than before.
  expect_pixels "$2" text-start 200,60=#FFFFFF
  ! same_box "$2" text-start text-typed 22 22 120 38 || { echo "nothing was typed"; exit 1; }
  ! same_box "$2" text-typed text-selected 22 22 60 38 || { echo "the word is not selected"; exit 1; }
  ! same_box "$2" text-selected text-bold 22 22 60 38 || { echo "the word is not bold"; exit 1; }
  ! same_box "$2" text-bold text-pasted 22 182 120 200 || { echo "nothing was pasted"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0
