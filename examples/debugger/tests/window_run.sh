#!/usr/bin/env bash
# Builds the debugger sample and plays its event scripts headless and under X11 when a display is
# there (scripts/with-xvfb): Traced's Trace on opens the debug window, which steps over (Ctrl+S,
# and Return in the code view), into (Ctrl+T), out (Ctrl+U) and runs (Ctrl+R), the alerts saying
# what each choice ran; a second run closes the window (it runs on) and aborts at the next stop
# (Ctrl+K): nothing after it is said. Then a variable typed into the watch pane is kept for the
# next run's window, which shows it, unless Shift is held as the window opens; the code view's menu
# sets the next statement past a line, which then never runs, and its right edge is a scroll bar;
# resting the pointer on a variable tips its value and dragging the current-line marker past a
# line skips it too, on a caller's level once its call returns; the watch pane's menu asks the
# formula editor for a new expression and inserts a command chosen by theme; a value typed over in
# the global pane's editor is set by its Return, and the method goes on with it.
#   window_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder debugger)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample" "$work/$2.app/Debugger.QZB" >/dev/null
  play_events "$1" "$2" window.events $'Start\nTraced 2\nTraced 2\nTotal(3) is 6\nFib(4) is 3\nDone' \
    "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  expect_snapshots "$2" traced over end caller traced-again
  # The code view's scroll bar, along its right edge (its track: the code is all shown).
  expect_pixels "$2" traced 702,200=#E8E8E8 690,200=#FFFFFF
  play_events "$1" "$2" abort.events $'Start\nTraced 2' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  play_events "$1" "$2" code-menu.events $'Start\nTraced 1' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  play_events "$1" "$2" marker.events $'Start\nTraced 1' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  play_events "$1" "$2" caller-marker.events $'Start\nTraced 2\nTotal(3) is 6\nFib(4) is 3\nDone' \
    "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  local events
  for events in watches watches-kept watches-shift; do
    play_events "$1" "$2" $events.events 'Start' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  done
  play_events "$1" "$2" watch-menu.events 'Start' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  expect_snapshots "$2" next-statement break-stop tip marker-moved caller-moved typed kept shifted watch-menu
  # A value typed over in the global pane is set: the method goes on with it.
  play_events "$1" "$2" watch-value.events $'Start\nTraced 6' "$work/$2.app/Debugger.QZB" "$work/$2.app/Debugger.QZD"
  expect_snapshots "$2" value-local value-typed value-set
  # Return set the value: the stop is still on line 4 (its marker in the gutter, row 122).
  same_box "$2" value-local value-set 10 60 62 290 || { echo "the $1 run stepped on the Return of the value's editor"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
