#!/usr/bin/env bash
# Builds the explorer sample with a form of three objects and plays designbar.events in the design
# mode, headless and under X11 when a display is there (scripts/with-xvfb): the design menus'
# window shows the explorer's bar, then the form bar once the form's editor was in front; chosen
# there, Move to Back, Select All, Align Left, its Undo and Redo (the form's pixels between them),
# Display > Rulers (hiding them), Save, Clear, Revert to Saved and Close run in the editor; closed,
# it gives the window the explorer's bar back. The stored form (what Save stored, as the Clear was
# reverted) has its box at the back and every left edge on the leftmost.
#   designbar_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder explorer-designbar)
trap 'rm -rf "$work"' EXIT

# The sample with Person's Card: a title, a box and a note, the box in front of the title.
source_folder="$work/source"
mkdir -p "$source_folder" && cp -r "$sample"/. "$source_folder/"
cat >"$source_folder/tables/Person/forms/Card.json" <<'JSON'
{"name": "Card", "pages": [{"objects": [
  {"class": "text", "name": "tTitle", "rect": [10, 10, 30, 200], "text": "Card"},
  {"class": "rectangle", "name": "box", "rect": [50, 40, 90, 140], "fillColor": "#C0E0FF"},
  {"class": "text", "name": "tNote", "rect": [60, 160, 80, 300], "text": "Note"}]}]}
JSON

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" "$work/$2.forms" && mkdir -p "$work/$2.app"
  "$qzbuild" "$source_folder" "$work/$2.app/Catalog.QZB" >/dev/null
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Catalog.QZB"
  play_events "$1" "$2" designbar.events '' "$work/$2.app/Catalog.QZB" "$work/$2.app/Catalog.QZD" --design
  expect_snapshots "$2" bar-explorer bar-form card-undone card-aligned bar-explorer-again
  # The form bar's Form and Object titles stand right of the explorer bar's last title (Window),
  # where the explorer's bar shows nothing.
  has_pixel "$2" bar-form 440 4 560 18 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run did not show the form bar in the design menus' window"; exit 1; }
  for shot in bar-explorer bar-explorer-again; do
    ! has_pixel "$2" "$shot" 440 4 560 18 'r < 90 and g < 90 and b < 90' ||
      { echo "the $1 run showed more than the explorer's bar in $shot"; exit 1; }
  done
  # The rulers, shown when the editor opened, hidden by Display > Rulers: no labels left along the
  # bottom of the form.
  ! has_pixel "$2" card-aligned 40 368 600 382 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run did not hide the rulers"; exit 1; }
  # The form as its sources write it: the box first (at the back), every left edge at 10.
  "$qzbuild" --write-forms "$work/$2.app/Catalog.QZB" "$work/$2.forms" >/dev/null
  python3 -S - "$work/$2.forms/tables/Person/forms/Card.json" <<'PY' || { echo "the $1 run did not store the choices made in the design menus' window"; cat "$work/$2.forms/tables/Person/forms/Card.json"; exit 1; }
import json, sys
objects = json.load(open(sys.argv[1]))["pages"][0]["objects"]
names = [o.get("name") for o in objects]
lefts = {o["rect"][1] for o in objects}
sys.exit(0 if names[0] == "box" and len(objects) == 3 and lefts == {10} else 1)
PY
  # The box's fill left of where it stood: not there once the alignment was undone, there again
  # once it was done again (the box back in its place meanwhile).
  local fill='r > 170 and r < 215 and g > 205 and g < 240 and b > 235'
  has_pixel "$2" card-aligned 14 155 36 166 "$fill" && ! has_pixel "$2" card-undone 14 155 36 166 "$fill" &&
    has_pixel "$2" card-undone 60 155 120 166 "$fill" ||
    { echo "the $1 run did not undo and redo the alignment from the design menus' window"; exit 1; }
}

play_headless_and_x11
