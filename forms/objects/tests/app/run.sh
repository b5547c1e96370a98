#!/usr/bin/env bash
# Builds the form objects' application and plays its event script as a user would: a phone
# number, a code, an amount and a date typed through their filters and formats, and a value
# dragged with Alt held onto a field that takes drops and onto one that does not; then a tab
# control's pages with a three-state check box, a scroll bar and a combo box.
#   run.sh QZBUILD QZDESKRUN APP_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 app=$3
work=$(sample_work_folder form-objects)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$app" "$work/Objects.QZB" >/dev/null
expected='OK=1 phone=5551234567 code=ABC amount=1234.5
born=2024-3-5
source=moved text target=moved text locked=kept
src46 dst21 dst16 dst20 src46 
tab=1 three=2 level=100 city=Lima cities=3 last=Lima'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Objects.QZD"*
  "$qzdeskrun" "--display=$1" --events "$app/entry.events" --snapshots "$work/$2" "$work/Objects.QZB" \
    --data "$work/Objects.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in typed dragged tabs scroll check; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11 || exit 0
