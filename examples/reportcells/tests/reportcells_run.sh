#!/usr/bin/env bash
# Builds the report cells sample and plays its event script headless and under X11
# (scripts/with-xvfb), with the same output and snapshots: the first column's title of a dialog's
# report area edited in place round after round (text beyond the Mac set, Return, Escape, the
# clipboard's keys and undo, the editor's own pop-up menu), each accepted dialog's report kept in
# a file and read back; pixels of the snapshots show the chosen text and the caret. Under X11 a
# text another client put on the X clipboard is pasted into the title, and the title copied is
# the X clipboard's, read by xclip.
#   reportcells_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder reportcells)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sample_build "$work/Cells.QZB"
use_documents_folder "$work/config" "$work/documents"
mkdir -p "$work/documents"
expected='1: Zoë€Ω日
2: abc
3: region
4: regionregion
5: Qregion'

run() {  # MODE FOLDER
  rm -f "$work/Cells.QZD"*
  play_events "$1" "$2" cells.events "$expected" "$work/Cells.QZB" "$work/Cells.QZD"
  expect_snapshots "$2" chosen typed returned escaped pasted
  # The title chosen whole when its edit starts: the highlight behind it, in the title's cell.
  has_pixel "$2" chosen 72 54 170 70 'b > r + 40' || { echo "chosen.png: the title is not shown chosen"; exit 1; }
  # Typed: nothing shows chosen any more.
  ! has_pixel "$2" typed 72 54 170 70 'b > r + 40' || { echo "typed.png: the typed text shows chosen"; exit 1; }
  # Escape left the dialog open, the title as it was, and no editor over it.
  ! has_pixel "$2" escaped 72 54 170 70 'b > r + 40' || { echo "escaped.png: still edited"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
command -v xclip >/dev/null 2>&1 || { echo "xclip is not installed: the X clipboard was not tried"; exit 0; }
printf 'Clip日' | xclip -selection clipboard -t UTF8_STRING -i
rm -f "$work/Cells.QZD"*
"$qzdeskrun" --x11 --events "$sample/tests/clipboard.events" "$work/Cells.QZB" --data "$work/Cells.QZD" \
  >"$work/clip.out" 2>"$work/clip.err" &
pid=$!
x_clipboard_holds "$pid" "regionClip日" ||
  { echo "the X clipboard held \"$x_clipboard\", not the pasted and copied title"; cat "$work/clip.err"; exit 1; }
echo "x11 clipboard pasted and read by xclip"
