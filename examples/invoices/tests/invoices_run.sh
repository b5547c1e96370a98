#!/usr/bin/env bash
# Builds the invoices sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): an invoice names a customer nobody entered, and the
# customer is created from the question the program asks; another's creation is refused. The
# table's trigger refuses an invoice with a negative total, new or changed.
#   invoices_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder invoices)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Invoices.QZB"
expected='Invoice 101: the total cannot be negative (event 1).
The invoice was not saved: QZRT 7.
Invoice 101: the total cannot be negative (event 2).
The invoice was not saved: QZRT 7.
Customers: 5 Ada Martin; 7 Bruno Keller; 
Invoices: #101 for 7 (5); #102 for 5 (80); '

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Invoices.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/invoices.events" --snapshots "$work/$2" "$work/Invoices.QZB" \
    --data "$work/Invoices.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in asked customer refused; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0
