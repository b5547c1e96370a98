#!/usr/bin/env bash
# Builds the lists sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): rows of a list of forty customers chosen by
# clicks, keys and typing, scrolled by the wheel, one customer opened with its invoices in a
# list subform where one is added, one changed and one deleted; then a customer that another
# process holds opened from the list, after the notice, read-only; and a card that moves to the
# next and the previous customer, keeping each, from the list and on its own. Both runs print the same and take the same
# snapshots.
#   lists_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder lists)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Lists.QZB"
expected='Listed: OK=1, 1 chosen
Customer 2 has: 103=305 105=50 106=60 
The record is in use by another process ("Holder").
Held: Customer 3
Stepped: Customer 5 Rome; Customer 6 Nice; 
Moved: OK=1, Customer 39 Bern; Customer 40 Graz; '

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Lists.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/lists.events" --snapshots "$work/$2" "$work/Lists.QZB" \
    --data "$work/Lists.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  # The notice names the user and the machine too, which vary.
  sed -i -E 's/\("Holder"[^)]*\)/("Holder")/' "$work/$2.out"
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in list chosen scrolled typed card added deleted held stepped; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
