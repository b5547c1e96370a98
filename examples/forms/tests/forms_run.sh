#!/usr/bin/env bash
# Builds the forms sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): records entered, escaped and refused for an empty
# mandatory field, dialogs accepted and cancelled, the events of a form in their order, and a
# second process's form running on its timer meanwhile, and the people in their list, one of them
# opened and changed from it, and an amount and a time typed past their bounds, refused with the
# bound named and corrected, and shapes framed by the look, a pop-up's flat list chosen from by
# keys, and a form of no objects whose method opens, ticks and closes it. Both runs print the same
# and take the same snapshots.
#   forms_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder forms)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Forms.QZB"
expected='Added: OK=1, 1 in the table
Escaped: OK=0, 1 in the table
The field "name" of the table [Person] must be filled in.
Completed: OK=1, 2 in the table
Ada 36; Eve 40; 
Accepted: OK=1, vName=Zoé
Cancelled: OK=0, vName=Xavier
vFirst:1 form:1 vFirst:15 form:15 vFirst:14 form:15 bGo:4 form:4 bGo:4 form:4 bGo:4 form:4 vFirst:15 form:15 form:4 vFirst:20 form:20 vFirst:14 vSecond:15 form:15 form:4 form:3 form:24 OK=1 vFirst=Ada
First: OK=1, vName=Ada; second: 1 27 27 27 3 24 
Listed: OK=1, Eve is 41
The value must not be greater than 100.
The value must not be greater than 18:00:00.
Limited: OK=1, vAmount=100, vAt=17:30:00
Bordered: OK=1, Medium
Blank: 1 27 24 OK=1'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Forms.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/forms.events" --snapshots "$work/$2" "$work/Forms.QZB" \
    --data "$work/Forms.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in entry mandatory Person Ask Events list limits borders; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # Raised: lit at the left, dark at the right, the shape's own pen inside; sunken the other way;
  # double: two grey lines; the ridge a light line over a grey one, the groove a grey one alone
  # over the background; the matrix's frame outside it.
  expect_pixels "$2" borders 20,40=#FFFFFF 21,40=#DDDDDD 22,40=#000000 109,40=#606060 120,40=#888888 \
    220,40=#888888 221,40=#FFFFFF 222,40=#888888 320,40=#888888 300,140=#FFFFFF 300,141=#888888 \
    300,150=#888888 218,100=#DDDDDD
}

play_headless_and_x11
x11_was_played || exit 0
