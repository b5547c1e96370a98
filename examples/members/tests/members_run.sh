#!/usr/bin/env bash
# Builds the members sample and plays its event script as a user would, headless and under X11
# (scripts/with-xvfb): a number another member has is refused with the field named, the corrected
# one is kept, and the card's labels show the values typed into it; then the same in a list box's
# cell.
#   members_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder members)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Members.QZB"
expected='The value entered in number is already used by another record.
Added: OK=1, 2 members
1 Ada;2 Bob;
The value entered in number is already used by another record.
Roster: OK=1, 1 Ada;3 Bob;'

# Dark ink: text, not the frames' grey.
ink='r < 80 and g < 80 and b < 80'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Members.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/members.events" --snapshots "$work/$2" "$work/Members.QZB" \
    --data "$work/Members.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # The group box's title names the member once the name is typed: "Card of Bob" reaches
  # further right than "Card of ".
  ! has_pixel "$2" refused 68 8 110 24 "$ink" || { echo "refused.png: a name in the card's title"; exit 1; }
  has_pixel "$2" filled 68 8 110 24 "$ink" || { echo "filled.png: no name in the card's title"; exit 1; }
  # The summary line ends with the name once it is typed.
  ! has_pixel "$2" refused 155 90 300 108 "$ink" || { echo "refused.png: a name in the summary"; exit 1; }
  has_pixel "$2" filled 155 90 300 108 "$ink" || { echo "filled.png: no name at the end of the summary"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
