#!/usr/bin/env bash
# Builds the legacy sample and plays its "editor" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area holds a legacy editor whose content
# is a cell view, with a menu tool bar and a tool bar at the top, a bar at the left and a status
# bar with a progress indicator, all built from the page's resources under one profile. The
# script drags the left bar by its grip onto the top, then the tool bar into the cells, where it
# floats in a window of its own, and closes that window: the bar goes back to the top, put away.
# The left bar's grip menu opens the tool bars chooser, where the left bar is unticked; confirmed,
# the left bar goes and the tool bar shows again. The alert tells where the bars are at the end.
# The layout is kept in the editor's preference file: a second run shows it as it was left; a
# third run, with the kept layout damaged, shows the default layout and goes on. The snapshots
# are the same on both displays. Under the editor, a note (a plug-in view in an area of the form
# itself, made by the host of plug-in views) takes typed text and keeps Return from the OK button;
# headless, an input method's composition shows in it until it ends, then its result as typed.
#   editor_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-editor)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
expected='editor: Main top, Align hidden, Menus top, status shown'
kept=$expected
default='editor: Main top, Align left, Menus top, status shown'

# Makes the first record of every layout package in the preference file claim more bytes than
# the package holds.
damage_layout() {  # FILE
  python3 -S - "$1" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
count = 0
for tag in (b'SERV', b'VRES'):
    at = data.find(tag)
    while at >= 0:
        struct.pack_into('<I', data, at + 12 + 40, 0x7FFFFFFF)
        count += 1
        at = data.find(tag, at + 4)
if not count:
    sys.exit('no layout package in ' + path)
open(path, 'wb').write(data)
PY
}

# Each step ends the script when it fails (run is called where a failure alone would not).
run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"* "$work/SamplerEditor.RSR"
  (cd "$work" && play_events "$1" "$2" editor.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD") || exit 1
  expect_snapshots "$2" editor-start editor-left-on-top editor-floating editor-closed editor-chooser editor-after
  [ -s "$work/SamplerEditor.RSR" ] || { echo "the editor kept no layout"; exit 1; }
  (cd "$work" && play_events "$1" "$2" editor-again.events "$kept" "$work/Legacy.QZB" "$work/Legacy.QZD") || exit 1
  expect_snapshots "$2" editor-again
  same_box "$2" editor-after editor-again 10 10 510 330 || { echo "the second run does not show the kept layout"; exit 1; }
  damage_layout "$work/SamplerEditor.RSR"
  mkdir -p "$work/$2/damaged"
  (cd "$work" && play_events "$1" "$2/damaged" editor-again.events "$default" "$work/Legacy.QZB" "$work/Legacy.QZD") || exit 1
  # The default layout: the left bar back at the left, as at the start.
  same_box "$2" editor-start damaged/editor-again 10 40 510 330 || { echo "the damaged layout did not give the default one"; exit 1; }
  # The left column of the cells starts right of the left bar at the start, at the area's edge
  # once the bar went to the top.
  ! same_box "$2" editor-start editor-left-on-top 10 110 40 130 || { echo "the left bar did not move"; exit 1; }
  # The floating tool bar's window over the cells, where the cells showed before.
  ! same_box "$2" editor-left-on-top editor-floating 250 200 340 290 || { echo "the tool bar does not float"; exit 1; }
  # Its window closed: the cells show there again.
  same_box "$2" editor-left-on-top editor-closed 250 186 340 290 || { echo "the floating window did not close"; exit 1; }
  # Confirmed in the chooser: the tool bar back in the top row, where the left bar was.
  ! same_box "$2" editor-closed editor-after 10 28 300 50 || { echo "the tool bar did not come back"; exit 1; }
  # The note, a plug-in view in an area of the form: what was typed shows in it.
  ! same_box "$2" editor-after editor-note 12 342 398 368 || { echo "the note shows no typed text"; exit 1; }
  # Only the headless window server can be told what an input method composes.
  [ "$1" = headless ] || return 0
  rm -f "$work/SamplerEditor.RSR"
  (cd "$work" && play_events "$1" "$2/compose" editor-compose.events "$default" "$work/Legacy.QZB" "$work/Legacy.QZD") || exit 1
  expect_snapshots "$2/compose" compose-start compose-k compose-ka compose-ended compose-typed
  ! same_box "$2/compose" compose-start compose-k 12 342 398 368 || { echo "the composition does not show"; exit 1; }
  same_box "$2/compose" compose-start compose-ended 12 342 398 368 || { echo "the ended composition left text"; exit 1; }
  same_box "$2/compose" compose-ka compose-typed 12 342 398 368 || { echo "the composition does not show as its result"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
