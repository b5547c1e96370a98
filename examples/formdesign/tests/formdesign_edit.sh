#!/usr/bin/env bash
# Builds the form editor's sample, has a window-less editor edit its Input form (its lock taken
# and refused to another user, the rectangle's fill changed through the property list with undo
# and redo, two clones of the rectangle moved over the group box and grouped, the oval deleted and
# the deletion undone, saved), writes the forms back as sources and shows the edited form at run
# time, headless.
#   formdesign_edit.sh QZBUILD QZDESKRUN TOOLS_TESTS SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 tests=$3 sample=$4
work=$(mktemp -d /tmp/formdesign-edit-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/FormDesign.QZB" >/dev/null
mkdir -p "$work/home"
HOME="$work/home" QZ_INI="$work/no-such-QZ.INI" QZ_EDITED_STRUCTURE="$work/FormDesign.QZB" \
  "$tests" --gtest_filter=FormEditing.AWindowlessEditorEditsAndSavesTheInputForm >"$work/edit.log" 2>&1 ||
  { echo "the editing failed:"; cat "$work/edit.log"; exit 1; }
"$qzbuild" --write-forms "$work/FormDesign.QZB" "$work/sources"
python3 -S - "$work/sources/tables/Customers/forms/Input.json" <<'PY'
import json, sys
form = json.load(open(sys.argv[1]))
objects = form["pages"][0]["objects"]
groups = [o for o in objects if o["class"] == "group" and o["name"] != "pair"]
if len(groups) != 1:
    sys.exit("not one new group: %s" % [o["name"] for o in objects])
members = groups[0].get("objects", [])
rects = [m["rect"] for m in members]
if rects != [[180, 60, 210, 150], [200, 80, 230, 170]] or any(m["class"] != "rectangle" for m in members):
    sys.exit("the group holds %s" % members)
if not any(o["name"] == "shapeOval" for o in objects):
    sys.exit("the oval is gone")
rect = [o for o in objects if o["name"] == "shapeRect"]
if not rect or rect[0].get("fillColor") != "#A0C0FF":
    sys.exit("the rectangle's fill is %s" % (rect[0].get("fillColor") if rect else "gone"))
PY
run() {  # MODE FOLDER
  play_events "$1" "$2" formdesign.events 'Input closed: OK=0' "$work/FormDesign.QZB" "$work/FormDesign.QZD"
  expect_snapshots "$2" input
  # Inside each clone only, the rectangle's first fill; the oval back where it was (another
  # user's move of it not stored); the rectangle in the fill its property change gave it.
  expect_pixels "$2" input 70,185=#FFE0A0 160,225=#FFE0A0 55,65=#C0FFC0 50,25=#A0C0FF
}
run headless headless
echo "edited form done"
