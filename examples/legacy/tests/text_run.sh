#!/usr/bin/env bash
# Builds the legacy sample and plays its "text" page as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's area is a legacy window with a styled
# text frame of several lines and a single-line frame. The script types a text with accents and
# the euro sign, double-clicks its first word, bolds it with Ctrl+B, copies it with
# its Copy button and pastes it into the single-line frame, then drags a word in italics onto the
# start of the big frame; the alert tells what the frames hold, and
# the snapshots are the same on both displays. Under X11 the copied word is read by xclip, and a
# text and RTF that xclip puts on the clipboard paste into the big frame, the RTF with its styles
# and, when it does not read, as its text.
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
  # The copy's RTF, with the word's bold, is there for other programs too.
  local rtf=
  [ "$clip" = "Ada" ] && rtf=$(timeout 2 xclip -selection clipboard -o -t text/rtf 2>/dev/null || true)
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  [ "$clip" = "Ada" ] || { echo "the X clipboard held \"$clip\", not the copied word"; cat "$work/copy.err"; exit 1; }
  echo "x11 clipboard read by xclip: $clip"
  case "$rtf" in *'\b'*Ada*) echo "x11 clipboard's RTF read by xclip, bold" ;;
    *) echo "the X clipboard's RTF was \"$rtf\", not the bold word"; exit 1 ;; esac

  # What another program (xclip, serving it until it is ended) put on the clipboard pastes into
  # the big frame: text, RTF with its styles, and RTF that does not read as its text.
  xclip_paste UTF8_STRING 'From xclip, é€' 'text: From xclip, é€ | bold -1--1 | rtf plain | single: ' text-xclip-pasted
  echo "x11 text from xclip pasted"
  xclip_paste text/rtf '{\rtf1\ansi From {\b xclip}, styled}' 'text: From xclip, styled | bold 5-10 | rtf bold | single: ' text-xclip-rtf
  echo "x11 RTF from xclip pasted with its styles"
  xclip_paste text/rtf '{\rtf1 unclosed {group' 'text: {\rtf1 unclosed {group | bold -1--1 | rtf plain | single: ' \
    text-xclip-unread
  echo "x11 RTF from xclip that does not read pasted as its text"
  ! same_box x11-paste text-xclip-rtf text-xclip-unread 22 22 120 38 || { echo "nothing was pasted"; exit 1; }
}

# Puts CONTENT on the clipboard as TARGET with xclip, which serves it while the page's Paste
# button pastes it; the page must then tell EXPECTED. The paste's snapshot is x11-paste/SNAPSHOT.
xclip_paste() {  # TARGET CONTENT EXPECTED SNAPSHOT
  printf '%s' "$2" | xclip -quiet -selection clipboard -t "$1" -i >/dev/null 2>&1 &
  server=$!
  local targets=
  for _ in $(seq 1 100); do
    targets=$(timeout 2 xclip -selection clipboard -o -t TARGETS 2>/dev/null || true)
    case "$targets" in *"$1"*) break ;; esac
    sleep 0.05
  done
  rm -rf "$work/Legacy.QZD"*
  (cd "$work" && play_events x11 x11-paste text-paste.events "$3" "$work/Legacy.QZB" "$work/Legacy.QZD")
  expect_snapshots x11-paste text-xclip-pasted
  [ "$4" = text-xclip-pasted ] || mv "$work/x11-paste/text-xclip-pasted.png" "$work/x11-paste/$4.png"
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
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
