#!/usr/bin/env bash
# Builds the notes sample and plays its event script as a user would, headless and under X11
# (scripts/with-xvfb), with the same output and snapshots. Under X11 a run without the script
# shows that the window its method opened, titled and moved is that X window, where the method
# put it (xdotool getwindowgeometry).
#   notes_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder notes)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
sample_build "$work/Notes.QZB"
expected='Notes board at 100,120 to 500,420; front: True; kind 8; windows 1
Note: TODO / Final text / selected 6 to 6; in Note; front True; OK=1
Windows left: False'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Notes.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/note.events" --snapshots "$work/$2" "$work/Notes.QZB" \
    --data "$work/Notes.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in board selected note; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed: the X window was not checked"; exit 0; }

# The same start on the X display, answered through xdotool: while the first alert shows, the
# method's window is an X window of that title where the method put it.
rm -f "$work/Notes.QZD"*
"$qzdeskrun" --x11 "$work/Notes.QZB" --data "$work/Notes.QZD" >"$work/plain.out" 2>"$work/plain.err" &
pid=$!
board=
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || { echo "the run ended early:"; cat "$work/plain.out" "$work/plain.err"; exit 1; }
  if xdotool search --name '^Alert$' >/dev/null 2>&1; then
    board=$(xdotool search --name '^Notes board$' 2>/dev/null | head -n1)
    break
  fi
  sleep 0.1
done
[ -n "$board" ] || { echo "no X window titled Notes board"; exit 1; }
geometry=$(xdotool getwindowgeometry "$board")
echo "$geometry" | grep -q 'Position: 100,120 ' || { echo "Notes board is not at 100,120: $geometry"; exit 1; }
echo "$geometry" | grep -q 'Geometry: 400x300' || { echo "Notes board is not 400x300: $geometry"; exit 1; }
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
echo "x11 window checked: $(echo "$geometry" | tr -s ' \n' ' ')"
