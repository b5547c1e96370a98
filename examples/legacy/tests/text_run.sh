#!/usr/bin/env bash
# Builds the legacy sample and plays its "text" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area is a legacy window with a styled
# text frame of several lines and a single-line frame. The script types a text with accents and
# the euro sign, double-clicks its first word, bolds it with Ctrl+B, copies it with
# its Copy button and pastes it into the single-line frame, then drags a word in italics onto the
# start of the big frame; the alert tells what the frames hold, and
# the snapshots are the same on both displays. Under X11 the copied word is read by xclip, and a
# text that xclip puts on the clipboard pastes into the big frame.
#   text_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy-text)
pid= server=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sample_build "$work/Legacy.QZB"
expected='text: Dropped Ada é€ | bold 8-11 | rtf bold italic | single: Ada'

# Under X11, with xclip as the other program. Ends the run on a failure, before it is reported done.
x11_clipboard() {
  command -v xclip >/dev/null 2>&1 || { echo "xclip is not installed: the X clipboard was not used"; return 0; }
  # What the page copied is the X clipboard's, through the program's clipboard.
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && exec "$qzdeskrun" --display=x11 --events "$sample/tests/text-copy.events" "$work/Legacy.QZB" \
    --data "$work/Legacy.QZD" >"$work/copy.out" 2>"$work/copy.err") &
  pid=$!
  local clip=
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    clip=$(timeout 2 xclip -selection clipboard -o 2>/dev/null || true)
    [ "$clip" = "Ada" ] && break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  [ "$clip" = "Ada" ] || { echo "the X clipboard held \"$clip\", not the copied word"; cat "$work/copy.err"; exit 1; }
  echo "x11 clipboard read by xclip: $clip"

  # A text another program (xclip, serving it until it is ended) put on the clipboard pastes into
  # the big frame.
  printf 'From xclip, é€' | xclip -quiet -selection clipboard -t UTF8_STRING -i >/dev/null 2>&1 &
  server=$!
  local targets=
  for _ in $(seq 1 100); do
    targets=$(timeout 2 xclip -selection clipboard -o -t TARGETS 2>/dev/null || true)
    case "$targets" in *UTF8_STRING*) break ;; esac
    sleep 0.05
  done
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events x11 x11-paste text-paste.events 'text: From xclip, é€ | bold -1--1 | rtf plain | single: ' \
    "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots x11-paste text-xclip-pasted
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
  echo "x11 text from xclip pasted"
}

run() {  # MODE FOLDER
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events "$1" "$2" text.events "$expected" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots "$2" text-start text-typed text-selected text-bold text-pasted text-dropped
  # The big frame is white and empty at the start; typed, its first line has ink; bold, the word
  # is wider than before.
  expect_pixels "$2" text-start 200,60=#FFFFFF
  ! same_box "$2" text-start text-typed 22 22 120 38 || { echo "nothing was typed"; exit 1; }
  ! same_box "$2" text-typed text-selected 22 22 60 38 || { echo "the word is not selected"; exit 1; }
  ! same_box "$2" text-selected text-bold 22 22 60 38 || { echo "the word is not bold"; exit 1; }
  ! same_box "$2" text-bold text-pasted 22 182 120 200 || { echo "nothing was pasted"; exit 1; }
  ! same_box "$2" text-pasted text-dropped 22 22 120 38 || { echo "nothing was dropped"; exit 1; }
  if [ "$1" = x11 ]; then x11_clipboard; fi
  return 0
}

play_headless_and_x11
