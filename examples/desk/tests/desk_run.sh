#!/usr/bin/env bash
# Builds the desk sample and plays its event script as a user would, headless, and under X11 when
# a display is there (scripts/with-xvfb): windows opened from the menu bar are listed in the
# Window menu, which brings the one chosen to the front; Quit quits.
#   desk_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder desk)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Desk.QZB"
expected="The desk, version 1.
Goodbye."

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Desk.QZD"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/desk.events" --snapshots "$work/$2" "$work/Desk.QZB" \
    --data "$work/Desk.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; cat "$work/$2.err"; exit 1
  fi
  for name in bar notes-front; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0
