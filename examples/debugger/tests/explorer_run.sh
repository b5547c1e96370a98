#!/usr/bin/env bash
# Builds the runtime explorer's part of the debugger sample (examples/debugger/explorer: a process
# that loops until aborted) and plays its event script in `--design --runtime-explorer`, headless
# and under X11 when a display is there (scripts/with-xvfb): the looping process runs while the
# explorer shows, and is paused, resumed and aborted from the process page; the program ends with
# the explorer's window. Then the design mode's Run menu opens it, once.
#   explorer_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder explorer)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample/explorer" "$work/$2.app/Explorer.QZB" >/dev/null
  play_events "$1" "$2" explorer.events 'The looper ran while the explorer showed, and stopped at its abort.' "$work/$2.app/Explorer.QZB" "$work/$2.app/Explorer.QZD" \
    --design --runtime-explorer
  expect_snapshots "$2" watches live-paused live-resumed live-aborted
  play_events "$1" "$2" run-menu.events 'The looper ran while the explorer showed.' "$work/$2.app/Explorer.QZB" \
    "$work/$2.app/Explorer.QZD" --design
  expect_snapshots "$2" from-menu
}

play_headless_and_x11
x11_was_played || exit 0
