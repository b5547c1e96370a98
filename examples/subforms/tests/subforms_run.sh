#!/usr/bin/env bash
# Builds the subforms sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): a card whose address part is a form of its own in a
# page subform, typed into across the two forms, its button heard by the card, then the subform
# showing another form. Both runs print the same and take the same snapshots.
#   subforms_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder subforms)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Subforms.QZB"
expected='part:1 container:-7 container:1 card:1 name:20 card:20 street:20 part:20 card:20 part:20 card:20 count part:4 container:20 card:4 swap card:4 part:24 other:1 card:4 card:20 card:4 container:24 card:24 
OK=1 name=Ada street=Main street city=Paris count=1 note=kept'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Subforms.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/subforms.events" --snapshots "$work/$2" "$work/Subforms.QZB" \
    --data "$work/Subforms.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in typed counted swapped; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The focus ring of the subform's City field, drawn at the subform's place in the card.
  expect_pixels "$2" typed 100,100=#0078D7 101,92=#0078D7 150,101=#FFFFFF
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
