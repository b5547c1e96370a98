#!/usr/bin/env bash
# Builds the drops sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): a text dragged from a form of one process onto the
# form of another, where one field takes it and another's method refuses it.
#   drops_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder drops)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Drops.QZB"
expected='Taken: from the first process; refused: kept; events: taker21@2 taker16@2 taker20@2 refuser21 '

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Drops.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/drops.events" --snapshots "$work/$2" "$work/Drops.QZB" \
    --data "$work/Drops.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  [ -s "$work/$2/dropped.png" ] || { echo "the $1 run wrote no dropped.png"; ls "$work/$2"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
