#!/usr/bin/env bash
# Builds the application drop sample and plays its event script as a user would, headless, and
# under X11 when a display is there (scripts/with-xvfb): a text dragged from a form onto the main
# window runs onDrop in the application event process (kind -7).
#   appdrop_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder appdrop)
trap 'rm -rf "$work"' EXIT
sample_build "$work/AppDrop.QZB"
expected='Dropped: in a process of kind -7'

run() {  # MODE FOLDER
  rm -f "$work/AppDrop.QZD"*
  play_events "$1" "$2" appdrop.events "$expected" "$work/AppDrop.QZB" "$work/AppDrop.QZD"
  expect_snapshots "$2" dropped
}

play_headless_and_x11
