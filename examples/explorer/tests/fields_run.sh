#!/usr/bin/env bash
# Builds the explorer sample and plays fields.events in the design mode, headless and under X11
# when a display is there (scripts/with-xvfb): a field of the explorer's tables page is dragged
# onto Person's Entry form in the form editor; the project form Start is put into the trash and
# dragged out of it onto the Forms button; the callers of Double are searched from the methods'
# action menu; the pane is folded away and back. After quit the stored form holds a field object of Person's "name" where it was
# dropped, and the trash is empty again.
#   fields_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder explorer-fields)
trap 'rm -rf "$work"' EXIT

# The sample with a caller of Double, for the callers' search to find.
source_folder="$work/source"
mkdir -p "$source_folder" && cp -r "$sample"/. "$source_folder/"
printf '$0:=Double(Double($1))\n' >"$source_folder/methods/Twice.txt"

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" "$work/$2.forms" && mkdir -p "$work/$2.app"
  "$qzbuild" "$source_folder" "$work/$2.app/Catalog.QZB" >/dev/null
  # The page the explorer remembers is the user's: each run starts without one.
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Catalog.QZB"
  play_events "$1" "$2" fields.events '' "$work/$2.app/Catalog.QZB" "$work/$2.app/Catalog.QZD" --design
  expect_snapshots "$2" fields-editor fields-selected fields-dropped fields-trashed fields-untrashed fields-callers \
    fields-folded fields-unfolded
  # Folded, the pane and its Preview and Comment buttons are gone (their row is the window's
  # background); unfolded, the buttons are back.
  ! has_pixel "$2" fields-folded 130 306 549 409 'r < 120 and g < 120 and b < 120' ||
    { echo "the $1 run did not fold the pane away"; exit 1; }
  has_pixel "$2" fields-unfolded 380 306 549 322 'r < 120 and g < 120 and b < 120' ||
    { echo "the $1 run did not unfold the pane"; exit 1; }
  # Twice found as a caller: a row of dark text in the results list.
  has_pixel "$2" fields-callers 10 5 520 280 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run found no caller of Double"; exit 1; }
  # Dragged out of the trash, Start is back: the trash's '#GRP' data is an empty group's.
  python3 -S - "$work/$2.app/Catalog.QZB" <<'PY' || { echo "the $1 run left Start in the trash"; exit 1; }
import sqlite3, struct, sys
code = struct.unpack('>i', b'#GRP')[0]
rows = sqlite3.connect(sys.argv[1]).execute('select name, data from resources where type = ?', (code,)).fetchall()
sys.exit(0 if ('Trash', struct.pack('=HHi', 251, 0, -1)) in rows else 1)
PY
  # The form as its sources write it: the title it had, and the dropped field of Person's name,
  # its top-left corner at the drop point (100 across, 200 down).
  "$qzbuild" --write-forms "$work/$2.app/Catalog.QZB" "$work/$2.forms" >/dev/null
  python3 -S - "$work/$2.forms/tables/Person/forms/Entry.json" <<'PY' || { echo "the $1 run left Entry without the dropped field"; exit 1; }
import json, sys
objects = json.load(open(sys.argv[1]))["pages"][0]["objects"]
fields = [o for o in objects if o.get("class") == "field"]
ok = len(objects) == 2 and len(fields) == 1 and fields[0].get("field") == "name" and fields[0]["rect"][1] == 100 and fields[0]["rect"][0] == 200
sys.exit(0 if ok else 1)
PY
}

play_headless_and_x11
