#!/usr/bin/env bash
# Builds the plug-ins sample and plays its event script headless, and under X11 when a display is
# there (scripts/with-xvfb): the start-up method calls the test plug-ins, whose own dialog (a form
# of the plug-in's bundle) takes a name and a count typed in; accepted, the plug-in reads them back;
# in the application's own form the plug-in moves the focus to the object that takes what is typed.
#   dialog_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pluginsdialog)
trap 'rm -rf "$work"' EXIT
# The test plug-ins of the build, as the sample's plug-in folders.
plugins="$(cd "$(dirname "$qzbuild")/.." && pwd)/testplugins"
export QZ_PLUGIN_FOLDERS="$plugins/main:$plugins/noentry"
sample_build "$work/Calls.QZB"

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Calls.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/dialog.events" --snapshots "$work/$2" "$work/Calls.QZB" \
    --data "$work/Calls.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  if ! grep -qx "Dialog: 1, Grace 12" "$work/$2.out" || ! grep -q "^Records: Second" "$work/$2.out" ||
     [ "$(tail -n 1 "$work/$2.out")" != "Focus: error 0, first , second moved" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out" "$work/$2.err"; exit 1
  fi
  expect_snapshots "$2" ask typed focused
}

play_headless_and_x11
x11_was_played || exit 0
