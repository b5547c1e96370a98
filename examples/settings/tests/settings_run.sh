#!/usr/bin/env bash
# Builds the settings sample and plays it as a user would, headless, and under X11 when a display
# is there (scripts/with-xvfb): a setting changed in the database settings dialog and validated
# is there when the database is opened again; one changed and cancelled is not.
#   settings_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder settings)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  "$qzbuild" "$sample" "$work/$2/Settings.QZB" >/dev/null
  local db="$work/$2/Settings"
  play_events "$1" "$2" change.events "Validated: 1, then cancelled: 0" "$db.QZB" "$db.QZD"
  play_events "$1" "$2" reopen.events "Validated: 0, then cancelled: 0" "$db.QZB" "$db.QZD"
  expect_snapshots "$2" first reopened
  # The validated check box shows its new state in the next run; the cancelled one its old state.
  same_box "$2" first reopened 135 106 152 126 && { echo "the $1 run lost the validated setting"; exit 1; }
  same_box "$2" first reopened 135 34 152 54 || { echo "the $1 run stored the cancelled setting"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0
