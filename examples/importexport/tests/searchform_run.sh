#!/usr/bin/env bash
# Plays Query in the user mode with program dialogs that lack the form "Query" (built from the
# program's dialog sources without it, named by QZ_DIALOG_DATABASE): the search is edited as lines
# in "Search Form", headless and under X11 when a display is there (scripts/with-xvfb). Two lines
# (the second added by Return in the value) find one of three people imported; saved as a query
# file, whose bytes the run checks, and loaded back after a clear, they find her again.
#   searchform_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder importexport-searchform)
trap 'rm -rf "$work"' EXIT
sample_build "$work/People.QZB"
cp "$work/People.QZB" "$work/People.QZB.built"
cp -r "$sample/../../app/Resources/Dialogs" "$work/Dialogs"
rm -f "$work/Dialogs/forms/Query."*
"$qzbuild" "$work/Dialogs" "$work/dialQz.QZB" >/dev/null
export QZ_DIALOG_DATABASE=$work/dialQz.QZB

run() {  # MODE FOLDER
  rm -f "$work/People.QZD"* "$work/ada.qdf"
  cp "$work/People.QZB.built" "$work/People.QZB"
  mkdir -p "$work/$2"
  printf 'Ada\t36\r\nBruno\t52\r\nChloe\t29\r\n' >"$work/people-in.txt"
  sed "s|WORK|$work|g" "$sample/tests/searchform.events" >"$work/searchform.events"
  export XDG_CONFIG_HOME="$work/config-$2"
  "$qzdeskrun" "--display=$1" --user-mode --events "$work/searchform.events" --snapshots "$work/$2" "$work/People.QZB" \
    --data "$work/People.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  [ ! -s "$work/$2.out" ] || { echo "the $1 run printed:"; cat "$work/$2.out"; exit 1; }
  expect_snapshots "$2" searchform oneline twolines secondline cleared loaded found
  # The query file: the marker 27 0F, two lines of 270 bytes (the first's value 30, the second's
  # Ada), then their two paths of 12 bytes.
  local read
  read=$(/usr/bin/python3 -c "
import sys
b = open(sys.argv[1], 'rb').read()
n = int.from_bytes(b[2:4], 'big')
print(b[:2].hex(), n, len(b) == 4 + n * 282, b'30' in b[4:274], b'Ada' in b[274:544])" "$work/ada.qdf")
  [ "$read" = "270f 2 True True True" ] || { echo "the $1 run saved the query file: $read"; exit 1; }
  # Return added the second line; the clear left the lines empty and the load gave them back (and
  # they found Ada again: the window the script expects).
  same_box "$2" oneline twolines 10 285 560 300 && { echo "the $1 Return added no line"; exit 1; }
  same_box "$2" cleared loaded 10 265 560 300 && { echo "the $1 load gave no lines back"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0
