#!/usr/bin/env bash
# Builds the legacy sample and plays its "window" page as a user would, headless and under X11
# when a display is there: a click in the legacy sampler plug-in's area opens a window of its own
# whose area is a legacy window with a list of 10,000 rows, a check list and two frames. The
# script turns the wheel over the list, drags its thumb, ticks a check list row and drags the
# left frame's text onto the right one; the alert tells what the window showed when it closed,
# and the snapshots are the same on both displays. Under X11, the window left open and waiting
# uses under 1% of a core.
#   window_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-window)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
expected='window: list from row 1601, ticked Bruno, frames Left and Left'

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" window.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" window-prompt window-start window-wheel window-thumb window-ticked window-dropped
  # Bruno's row selected and his box ticked; the left frame as it was, the right one with its text.
  expect_pixels "$2" window-start 300,20=#FFFFFF
  expect_pixels "$2" window-ticked 300,20=#0078D7
  ! same_box "$2" window-start window-ticked 201 14 213 27 || { echo "Bruno's box is not ticked"; exit 1; }
  same_box "$2" window-start window-dropped 210 170 290 200 || { echo "the left frame changed"; exit 1; }
  ! same_box "$2" window-start window-dropped 300 170 380 200 || { echo "the right frame shows its own text"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0

# The legacy window open and nothing happening: (almost) no processor time.
rm -rf "$work/Legacy.QZD"*
(cd "$work" && exec "$qzdeskrun" --x11 --events "$sample/tests/window_idle.events" "$work/Legacy.QZB" \
  --data "$work/Legacy.QZD" >/dev/null 2>&1) &
pid=$!
for _ in $(seq 1 200); do xdotool search --name '^Legacy window$' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --name '^Legacy window$' >/dev/null 2>&1 || { echo "the idle run showed no legacy window"; exit 1; }
sleep 1
expect_idle "$pid" "an idle legacy window"
