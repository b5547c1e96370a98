#!/usr/bin/env bash
# Builds the cities sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): a hierarchical list built by the list commands is
# expanded and clicked; the colour entry's choice list is edited in its dialog (a new item typed
# in place) and the pop-ups fed by that choice list then offer the new colour; a city is renamed
# in place after a slow second click; a hierarchical pop-up and a tab control show lists, and
# items are dragged out of the list and within it.
#   cities_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder cities)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Cities.QZB"
expected='Shown 4 of 6, selected Marais, events 4 31 4 4 31 31 16 renamed Lyons
Colour Blue, pop-up Blue, hue Blue, stored: Red Green Blue 
Chosen Bastille (12), season Autumn tab 3, dropped Nice from row 5, moved 2 to 4'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  # Each run starts from the structure as built: the first run stored its edited choice list.
  "$qzbuild" "$sample" "$work/Cities.QZB" >/dev/null
  rm -f "$work/Cities.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/cities.events" --snapshots "$work/$2" "$work/Cities.QZB" \
    --data "$work/Cities.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # Shown: row 1 selected in a list without the focus. Selected: Lyon, on row 4 once Paris is
  # expanded, in the focused list. Editor: the new third item being typed. Chosen: the list keeps
  # Lyon while the pop-up has the focus.
  expect_pixels "$2" shown 150,20=#D4D4D4 150,76=#FFFFFF
  expect_pixels "$2" selected 150,76=#3377D4 150,20=#FFFFFF
  expect_pixels "$2" editor 200,84=#3377D4
  expect_pixels "$2" chosen 150,76=#D4D4D4 150,150=#FFFFFF
  # Shown: the horizontal bar under the rows, its thumb at the left; the icons of Nice (given
  # through a pointer) and of the long item (a picture library reference). Sideways: the thumb
  # at the right end.
  expect_pixels "$2" shown 20,165=#A0A0A0 150,165=#ECECEC 195,162=#ECECEC 33,58=#14A03C
  expect_pixels "$2" sideways 20,162=#ECECEC 195,162=#A0A0A0
  # Hues: the edited choice list's three items in the list its pop-up opened, one text a row.
  for top in 0 18 36; do
    has_pixel "$2" hues 4 "$top" 60 $((top + 18)) "r < 100" || { echo "hues.png has no item text at row $top"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0
