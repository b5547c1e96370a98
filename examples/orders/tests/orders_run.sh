#!/usr/bin/env bash
# Builds the orders sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): an order whose lines, a subtable, are added, typed
# into and deleted in place in its card, and written with the order. Both runs print the same and
# take the same snapshots.
#   orders_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder orders)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Orders.QZB"
expected='OK=1 code=1 lines=2 quantity=12 bolt/5 nut/7'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Orders.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/orders.events" --snapshots "$work/$2" "$work/Orders.QZB" \
    --data "$work/Orders.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in typed deleted; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
