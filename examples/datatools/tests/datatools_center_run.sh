#!/usr/bin/env bash
# Builds the data tools sample and plays the maintenance center by event scripts, headless and
# under X11 when a display is there (scripts/with-xvfb): opened by the start-up method on its
# records, and opened alone on the files by --maintenance.
#   datatools_center_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder datatools_center)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/Stock.QZB" >/dev/null

run() {  # MODE FOLDER
  rm -f "$work/Center.QZD"
  play_events "$1" "$2" center.events "Records counted by the maintenance center: 3" "$work/Stock.QZB" "$work/Center.QZD"
  play_events "$1" "$2" maintenance.events "The program quits now." "$work/Stock.QZB" "$work/Center.QZD" --maintenance --page 7
  expect_snapshots "$2" information backup rollback files
}

# Without a screen and without a script nobody uses the center: it does not open, and says so.
rm -f "$work/Center.QZD"
quiet=$("$qzdeskrun" --headless --maintenance "$work/Stock.QZB" --data "$work/Center.QZD" 2>"$work/quiet.err") && {
  echo "the center opened with nobody at the screen:"; echo "$quiet"; cat "$work/quiet.err"; exit 1; }
grep -qx "qzdeskrun: the maintenance center could not be opened" "$work/quiet.err" || {
  echo "the center failed otherwise than by not opening:"; echo "$quiet"; cat "$work/quiet.err"; exit 1; }

play_headless_and_x11 || exit 0
