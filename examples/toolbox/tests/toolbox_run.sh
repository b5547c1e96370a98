#!/usr/bin/env bash
# Builds the toolbox sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the start-up method opens the toolbox with Edit
# access; a user is added, the tips page reached through its page button and a tip saved, a
# choice list renamed (a taken name refused, the list keeping its own), a filter added, and the
# window closed; the application's form then shows the tip over its button. The menus page's
# form adds two bars to the page's list of bars and marks their rows; as the page is left, the
# form's outside call says there is something to store, and the page stores them. In the design
# environment the Toolbox menu opens a page, the page buttons switch pages and Close closes it. What the pages said is printed afterwards, and the structure holds the tip's
# name table and text. In the form editor's property list a rectangle's theme is folded and its
# fill colour picked in the chooser of its row: one undoable change, stored with the form.
#   toolbox_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder toolbox)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Toolbox.QZB"
cp "$work/Toolbox.QZB" "$work/Toolbox.built"
# The design environment's run takes the sample's structure without its start-up method.
mkdir -p "$work/design-src" "$work/design"
cp "$sample/structure.xml" "$work/design-src/"
"$qzbuild" "$work/design-src" "$work/design/Toolbox.QZB" >/dev/null
# The property list's run: the same tables with a form of a rectangle.
mkdir -p "$work/props-src" "$work/props"
cp -r "$sample/structure.xml" "$sample/tests/properties/tables" "$work/props-src/"
"$qzbuild" "$work/props-src" "$work/props/Toolbox.built" >/dev/null
expected='Toolbox closed: OK=1, users 1 added, the last Ada
Tip Help saved as tip 1.
Bar 2 added: Bar 2.
List Cities renamed Towns.
Filter 1: Filter
Towns 1, Cities 0, Colours 1
Entry: OK=1'

application() {  # MODE FOLDER
  cp "$work/Toolbox.built" "$work/Toolbox.QZB"
  rm -f "$work/Toolbox.QZD"*
  play_events "$1" "$2" toolbox.events "$expected" "$work/Toolbox.QZB" "$work/Toolbox.QZD"
  expect_snapshots "$2" users tips menus refused renamed filters closed tip
  # The tip "Help": one 18-byte entry of 'LiHe' 0 naming tip 1, whose 'HEQZ' 1 holds its text;
  # menu bars 1 and 2.
  python3 -S - "$work/Toolbox.QZB" <<'PY'
import sqlite3, struct, sys
rows = dict(((t, i), d) for t, i, d in sqlite3.connect(sys.argv[1]).execute("select type, id, data from resources"))
code = lambda s: struct.unpack(">I", s.encode())[0]
names = rows.get((code("LiHe"), 0))
text = rows.get((code("HEQZ"), 1))
if names is None or len(names) != 18 or names[0] != 4 or names[1:5] != b"Help" or struct.unpack("=h", names[16:18])[0] != 1:
    sys.exit("the tips' name table is %r" % (names,))
if text != bytes([16]) + b"Saves and closes":
    sys.exit("the tip's text is %r" % (text,))
# The two bars the menus page's form added to its list, saved as the page was left.
bars = sorted(i for t, i in rows if t == code("BAQZ"))
if bars != [1, 2]:
    sys.exit("the menu bars stored are %r" % (bars,))
PY
}

design() {  # MODE FOLDER
  rm -f "$work/design/Toolbox.QZD"*
  play_events "$1" "$2" design.events '' "$work/design/Toolbox.QZB" "$work/design/Toolbox.QZD" --design
  expect_snapshots "$2" design-tips design-filters design-pictures
}

properties() {  # MODE FOLDER
  cp "$work/props/Toolbox.built" "$work/props/Toolbox.QZB"
  rm -f "$work/props/Toolbox.QZD"*
  play_events "$1" "$2" properties.events '' "$work/props/Toolbox.QZB" "$work/props/Toolbox.QZD" \
    --design --form-editor "[Invoice]Card"
  expect_snapshots "$2" editor-opened props-shown props-folded props-coloured editor-coloured editor-undone editor-redone
  # The folded theme takes its rows away; the chooser's cell shows the colour picked.
  same_box "$2" props-shown props-folded 0 146 298 286 && { echo "the Coordinates theme did not fold"; exit 1; }
  has_pixel "$2" props-coloured 142 286 276 296 'abs(r - 0x99) < 4 and abs(g - 0x99) < 4 and abs(b - 0x99) < 4' ||
    { echo "the fill colour's cell does not show the colour picked"; exit 1; }
  # Inside the rectangle, clear of its knobs: the colour, white again after one undo, then redone.
  has_pixel "$2" editor-coloured 40 118 180 168 'abs(r - 0x99) < 4 and abs(b - 0x99) < 4' ||
    { echo "the rectangle did not take the colour"; exit 1; }
  same_box "$2" editor-opened editor-undone 40 118 180 168 || { echo "one undo did not take the colour back"; exit 1; }
  same_box "$2" editor-coloured editor-redone 40 118 180 168 || { echo "redo did not give the colour again"; exit 1; }
  rm -rf "$work/$2-props-sources"
  "$qzbuild" --write-forms "$work/props/Toolbox.QZB" "$work/$2-props-sources" >/dev/null ||
    { echo "qzbuild --write-forms failed"; exit 1; }
  python3 -S - "$work/$2-props-sources/tables/Invoice/forms/Card.json" <<'PY' || { echo "the stored form is wrong"; exit 1; }
import json, sys
objects = {o["name"]: o for o in json.load(open(sys.argv[1]))["pages"][0]["objects"]}
if objects["shapeBox"].get("fillColor") != "#999999":
    sys.exit("the rectangle's stored fill colour is %s" % objects["shapeBox"].get("fillColor"))
PY
}

run() {  # MODE FOLDER
  application "$@"
  design "$@"
  properties "$@"
}

play_headless_and_x11
x11_was_played || exit 0
