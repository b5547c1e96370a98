#!/usr/bin/env bash
# Builds the text entry sample and plays its event script as a user would, headless and under X11
# (scripts/with-xvfb), with the same output and snapshots: what was typed and pasted, the styled
# text whose tags came back unchanged, and pixels of the snapshots (the selection, the styled
# words). Under X11 the copied text is also on the X clipboard, read by xclip.
#   textentry_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder textentry)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sample_build "$work/Texts.QZB"
expected='First: Hello there; second: ; dropped: Copy: Hello there; OK=1
Styled text: Styled: bold and red!|Sum:42; expression: vA+vB; bold from 9: True
Turned: 90; first style sheet: __automatic__; kept as RTF: True; rich: Rich text!'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Texts.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/textentry.events" --snapshots "$work/$2" "$work/Texts.QZB" \
    --data "$work/Texts.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in typed pasted styled dropped; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The pasted text shows in the second area, dark on its white ground.
  has_pixel "$2" pasted 60 42 150 58 'r < 80 and g < 80 and b < 80' || { echo "pasted.png: no text in the second area"; exit 1; }
  # The red words of the styled text are red; its first word is not.
  has_pixel "$2" styled 100 72 300 128 'r > 150 and g < 80 and b < 80' || { echo "styled.png: no red word"; exit 1; }
  ! has_pixel "$2" styled 12 72 40 90 'r > 150 and g < 80 and b < 80' || { echo "styled.png: red before the red word"; exit 1; }
  # The second line of the styled area (after Return) shows what was typed there, in the red of
  # the words before it.
  has_pixel "$2" styled 12 94 80 112 'r > 150 and g < 80 and b < 80' || { echo "styled.png: no second line"; exit 1; }
  # The dragged text shows in the last area; the second area is empty.
  has_pixel "$2" dropped 12 142 150 158 'r < 80 and g < 80 and b < 80' || { echo "dropped.png: no text in the last area"; exit 1; }
  ! has_pixel "$2" dropped 14 44 150 56 'r < 80 and g < 80 and b < 80' || { echo "dropped.png: text left in the second area"; exit 1; }
  # The text shown only is turned: it runs down its narrow area.
  has_pixel "$2" dropped 282 175 308 222 'r < 80 and g < 80 and b < 80' || { echo "dropped.png: no turned text"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
# On X, what the program copied is the X clipboard's, for any other client to paste: a script
# that copies and leaves the form open, read by xclip, then the run is ended.
command -v xclip >/dev/null 2>&1 || { echo "xclip is not installed: the X clipboard was not read"; exit 0; }
rm -f "$work/Texts.QZD"*
"$qzdeskrun" --x11 --events "$sample/tests/clipboard.events" "$work/Texts.QZB" --data "$work/Texts.QZD" \
  >"$work/clip.out" 2>"$work/clip.err" &
pid=$!
x_clipboard_holds "$pid" "Hello there" ||
  { echo "the X clipboard held \"$x_clipboard\", not the copied text"; cat "$work/clip.err"; exit 1; }
echo "x11 clipboard read by xclip"
