#!/usr/bin/env bash
# Edits the sample's Input form in the form editor (qzdeskrun --design --form-editor) under an
# event script, headless and under X11 when a display is there: the form run from the editor, fName dragged by (+40, +20), the
# move undone and redone, a field drawn with the field tool and nudged right by 1 and 20, a text
# drawn and typed, two variables numbered and moved to a layer that is then hidden, fName renamed
# fCustomer and made bold in the property list and duplicated (undone), three objects aligned in the alignment dialog, a
# column added at the end of the list box from its context menu (its header dragged to the front, then duplicated), a standard action and a border
# given from it, the rulers' unit chosen (a cancel changing nothing), saved, zoomed to 200 % and printed (at full size), scrolled by its scroll bar at 400 %, to a
# PDF (checked with pdfinfo and pdftotext), closed. The stored form holds them, the editor's settings record is 24 bytes, the form opens
# again as it was left (and closes by Control-W), and the application shows the moved and the new
# field. A damaged layout opens with what could be read and an alert naming it. In the property
# list with nothing selected, a form name already taken and a marker that is no number are
# refused and said, and the form is then renamed (the rename undone and redone in the editor).
# With the property list not following the editing, a matrix drawn asks its columns and lines
# (none refused, 3 by 4 taken) and is stored so, a rectangle in its first cell fills every cell;
# a page is added, left from the Page menu and deleted again; fName takes a font from the Font
# menu, the buttons show their names and then their titles again, vAmount takes default values
# from their dialog; a move after the save is reverted;
# the form scaled to 50 % is stored so.
#   formeditor_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder formeditor)
trap 'rm -rf "$work"' EXIT
scripts="$(dirname "${BASH_SOURCE[0]}")/../../../scripts"
expected='Input closed: OK=0'

# The Detail form's stored layout ('FOQZ'): cut after 900 bytes, or its digest printed.
detail_layout() {  # STRUCTURE cut|digest
  python3 -S - "$1" "$2" <<'PY'
import hashlib, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
where = "where name = 'Detail' and type = %d" % 0x464F515A
data = db.execute("select data from resources " + where).fetchone()[0]
if sys.argv[2] == "cut":
    db.execute("update resources set data = ? " + where, (data[:900],))
    db.commit()
else:
    print(hashlib.md5(data).hexdigest())
PY
}

# A fresh structure of the sample: built once a run, copied for each of its editing sessions (the
# sources do not change in between).
fresh_structure() {  # MODE_FOLDER STRUCTURE
  local built="$work/built-$1/Sample.QZB"
  if [ ! -e "$built" ]; then
    mkdir -p "$work/built-$1"
    "$qzbuild" "$sample" "$built" >/dev/null || { echo "qzbuild failed on the sample"; exit 1; }
  fi
  cp "$built" "$2"
}

# Called from the left of the `||` at the end, which turns set -e off inside: every check ends in
# an explicit exit of its own.
run() {  # MODE FOLDER
  local structure="$work/$2.QZB" data="$work/$2.QZD"
  fresh_structure "$2" "$structure"
  # The print goes to a documents folder of the run's own.
  mkdir -p "$work/$2-documents"
  XDG_DOCUMENTS_DIR="$work/$2-documents" play_events "$1" "$2" formeditor.events "$expected
Form [Customers]Input printed on 2 sheets" "$structure" "$data" --design --form-editor "[Customers]Input"
  local pdf="$work/$2-documents/Form_ [Customers]Input.pdf"
  [ "$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Pages: *//p')" = 2 ] || { echo "the printed form is not 2 sheets: $(ls "$work/$2-documents")"; exit 1; }
  pdftotext "$pdf" - | grep -q "Customer card" || { echo "the printed form does not show its texts"; exit 1; }
  expect_snapshots "$2" editor-opened live-run-form editor-marks editor-moved editor-undone editor-markers editor-footer-dragged editor-footer-undone editor-field editor-numbered editor-layers \
    props-bold editor-props editor-props-undone editor-duplicated editor-prealign editor-aligned editor-unaligned \
    editor-realigned editor-cancelled editor-listbox-entered editor-listbox-added editor-object-area editor-saved \
    editor-zoomed editor-printed editor-zoomed4 editor-scrolled
  # The form run from the editor shows in a window of its own: its orange rectangle at the
  # window's top, where the editor has its toolbar.
  has_pixel "$2" live-run-form 40 20 60 30 'r > 240 and 200 < g < 240 and b < 180' || { echo "the run form is not shown"; exit 1; }
  # Its picture variable's empty mark is drawn differently under X11 and headless: its window's
  # snapshot is not compared between the displays.
  rm -f "$work/$2/Input.png"
  has_pixel "$2" editor-opened 40 20 60 30 'r > 240 and 200 < g < 240 and b < 180' && { echo "the editor shows an orange toolbar"; exit 1; }
  # Printed at 200 %: the sheets are the full-size form's (2, above), and the editor shows the
  # form at 200 % again afterwards.
  same_box "$2" editor-saved editor-zoomed 0 88 600 428 && { echo "the zoom did not change the view"; exit 1; }
  same_box "$2" editor-zoomed editor-printed 0 0 600 400 || { echo "the editor is not shown as before the print"; exit 1; }
  # A click in the vertical scroll bar below its thumb pages the view down.
  same_box "$2" editor-zoomed4 editor-scrolled 0 88 600 428 && { echo "the scroll bar did not scroll the view"; exit 1; }
  # Entered, the list box is drawn as its grid lays it out: the header and the first row's source;
  # the column added shows at once.
  same_box "$2" editor-cancelled editor-listbox-entered 430 498 540 548 && { echo "the entered list box is drawn as before"; exit 1; }
  same_box "$2" editor-listbox-entered editor-listbox-added 560 498 640 548 && { echo "the added column is not shown"; exit 1; }
  # fName's old place and the part of its new one beyond it (both clear of the knobs the undone
  # selection still shows): changed by the drag, put back by Control-Z.
  local box
  for box in "14 506 96 534" "204 498 300 568"; do
    same_box "$2" editor-opened editor-moved $box && { echo "the drag did not move fName ($box)"; exit 1; }
    same_box "$2" editor-opened editor-undone $box || { echo "undo did not put fName back ($box)"; exit 1; }
  done
  # The entry order's marks: the dark badge at fName's top-left corner, and only while they are
  # asked for.
  has_pixel "$2" editor-marks 0 498 12 510 'r < 90 and g < 90 and b < 90' || { echo "fName's entry order mark is not drawn"; exit 1; }
  has_pixel "$2" editor-opened 0 498 12 510 'r < 90 and g < 90 and b < 90' && { echo "an entry order mark is drawn unasked"; exit 1; }
  # The markers' labels (pale yellow boxes) show only while the markers are shown.
  has_pixel "$2" editor-markers 0 88 600 628 'r == 252 and g == 252 and b == 160' || { echo "no marker label is shown"; exit 1; }
  has_pixel "$2" editor-field 0 88 600 628 'r == 252 and g == 252 and b == 160' && { echo "the marker labels are still shown"; exit 1; }
  # The footer's label dragged down to 250 (window row 302) goes with its marker; Control-Z puts
  # it back.
  has_pixel "$2" editor-footer-dragged 100 332 200 342 'r == 252 and g == 252 and b == 160' || { echo "the footer marker was not dragged"; exit 1; }
  has_pixel "$2" editor-footer-undone 100 332 200 342 'r == 252 and g == 252 and b == 160' && { echo "undo did not put the footer marker back"; exit 1; }
  # The numbered variables, moved to layer 2 and that layer hidden: no longer drawn.
  has_pixel "$2" editor-numbered 12 600 198 648 'r < 160' || { echo "the numbered variables are not shown"; exit 1; }
  has_pixel "$2" editor-layers 12 600 198 648 'r < 160' && { echo "the hidden layer's objects are still drawn"; exit 1; }
  # Bold from the property list: the field is drawn bold in the editor (its text, clear of the
  # knobs, changed since before), and plain again after one Control-Z.
  same_box "$2" editor-layers editor-props 60 529 140 538 && { echo "fCustomer is not drawn bold in the editor"; exit 1; }
  same_box "$2" editor-layers editor-props-undone 60 529 140 538 || { echo "undo did not take the bold back"; exit 1; }
  # The copy duplicate-many made right of fName, gone again with Control-Z.
  same_box "$2" editor-duplicated editor-saved 240 528 300 542 && { echo "duplicate many made no copy"; exit 1; }
  # The alignment: one step undoes it whole.
  same_box "$2" editor-prealign editor-aligned 0 88 120 388 && { echo "the alignment moved nothing"; exit 1; }
  same_box "$2" editor-prealign editor-unaligned 0 88 120 388 || { echo "one undo did not take the alignment back"; exit 1; }
  same_box "$2" editor-realigned editor-cancelled 0 88 220 388 || { echo "Cancel after Apply left the objects moved"; exit 1; }
  # The start-up method's form shows the web area's page, which is the browser engine's and shows
  # only with a display: it is left out of the comparison of the two runs.
  rm -f "$work/$2/Customers.png"
  # The form as stored: fName moved, the new field where it was drawn and nudged.
  "$qzbuild" --write-forms "$structure" "$work/$2-sources" || { echo "qzbuild --write-forms failed"; exit 1; }
  python3 -S - "$work/$2-sources/tables/Customers/forms/Input.json" "$structure" <<'PY' || { echo "the stored form is wrong"; exit 1; }
import json, sqlite3, sys
objects = json.load(open(sys.argv[1]))["pages"][0]["objects"]
rects = {o["name"]: o["rect"] for o in objects}
if rects.get("fCustomer") != [450, 50, 470, 240]:
    sys.exit("fName, renamed fCustomer, is at %s" % rects.get("fCustomer"))
made = [o for o in objects if o["class"] == "field" and o["rect"] == [550, 261, 570, 361]]
if len(made) != 1:
    sys.exit("no new field at [550, 261, 570, 361]: %s" % [(o["name"], o["rect"]) for o in objects if o["class"] == "field"])
texts = [o for o in objects if o["class"] == "text" and o.get("text") == "Note"]
if len(texts) != 1 or texts[0]["rect"] != [574, 230, 589, 330]:
    sys.exit("the typed text is %s" % [(o["name"], o.get("text"), o["rect"]) for o in objects if o["class"] == "text"])
if [o.get("level", 0) for o in objects if o["name"] in ("vAmount", "vUnnamed")] != [1, 1]:
    sys.exit("the variables moved to layer 2 are on %s" % [(o["name"], o.get("level")) for o in objects if o["class"] == "variable"])
if not [o for o in objects if o["name"] == "fCustomer"][0].get("font", {}).get("bold"):
    sys.exit("fCustomer is not bold: %s" % [o.get("font") for o in objects if o["name"] == "fCustomer"])
if [rects[n][3] for n in ("shapeRect", "shapeOval", "logo")] != [100, 100, 100]:
    sys.exit("the aligned right edges are %s" % [rects[n] for n in ("shapeRect", "shapeOval", "logo")])
columns = [o for o in objects if o["name"] == "lbOrders"][0].get("columns", [])
if len(columns) != 3 or columns[2].get("name") != "colItem" or columns[0].get("name") == columns[1].get("name"):
    sys.exit("the list box's columns are %s, not the one added at the end, dragged before colItem and duplicated" % [c.get("name") for c in columns])
byName = {o["name"]: o for o in objects}
if [o["name"] for o in objects if o.get("variable") == "vOLEObj"]:
    sys.exit("the object area inserted and undone is still there")
if byName["bHigh"].get("action") != "nextRecord" or byName["shapeRound"].get("style") != 2:
    sys.exit("bHigh's action is %s and shapeRound's border %s" % (byName["bHigh"].get("action"), byName["shapeRound"].get("style")))
variables = {o["name"]: o.get("variable") for o in objects}
if variables.get("vAmount") != "vAmount5" or variables.get("vUnnamed") != "vUnnamed15":
    sys.exit("the numbered variables are %s and %s" % (variables.get("vAmount"), variables.get("vUnnamed")))
settings = [(t, i, len(d)) for t, i, d in sqlite3.connect(sys.argv[2]).execute("select type, id, data from resources")
            if t >> 24 == 0x66]
if len(settings) != 1 or settings[0][0] != 0x66000001 or settings[0][2] != 24:
    sys.exit("the editor settings records are %s" % settings)
unit = [d[8] for t, i, d in sqlite3.connect(sys.argv[2]).execute("select type, id, data from resources") if t == 0x66000001]
if unit != [2]:
    sys.exit("the rulers' unit kept is %s, not inches" % unit)
PY
  # Opened again: where it was left, showing the same.
  play_events "$1" "$2" formeditor_reopen.events "$expected" "$structure" "$data" --design --form-editor "[Customers]Input"
  rm -f "$work/$2/Customers.png"
  same_box "$2" editor-saved editor-reopened 0 528 260 558 || { echo "fName is not shown again where it was left"; exit 1; }
  # The application shows the edited form (its snapshots in a folder of their own: the web area's
  # page differs between the displays).
  play_events "$1" "$2-app" formdesign.events "$expected" "$structure" "$data"
  has_pixel "$2-app" input 53 450 237 451 'r < 160' || { echo "the moved fName is not shown"; exit 1; }
  has_pixel "$2-app" input 13 430 197 431 'r < 160' && { echo "fName is still shown where it was"; exit 1; }
  has_pixel "$2-app" input 264 550 358 551 'r < 160' || { echo "the new field is not shown"; exit 1; }
  # A layout cut short opens with what could be read and an alert naming it; the window closed
  # unchanged leaves the stored bytes as they were.
  local damaged="$work/$2-damaged.QZB" before
  fresh_structure "$2" "$damaged"
  detail_layout "$damaged" cut || { echo "the Detail layout could not be cut"; exit 1; }
  before=$(detail_layout "$damaged" digest) || { echo "the Detail layout could not be read"; exit 1; }
  play_events "$1" "$2" formeditor_damaged.events "$expected
The form \"[Customers]Detail\" is damaged: only what could be read is shown." "$damaged" "$work/$2-damaged.QZD" \
    --design --form-editor "[Customers]Detail"
  rm -f "$work/$2/Customers.png"
  [ "$before" = "$(detail_layout "$damaged" digest)" ] || { echo "the damaged layout was written over"; exit 1; }
  # The form's own properties in the property list: a refused name and a marker that is no
  # number are said and changed nothing, nor does one typed and left by Escape; the name taken then is the form's in its table.
  local renamed="$work/$2-props.QZB"
  fresh_structure "$2" "$renamed"
  play_events "$1" "$2" formeditor_props.events "$expected
A form of that name already exists.
\"0x\" is not a whole number: Header Marker keeps 0." "$renamed" "$work/$2-props.QZD" \
    --design --form-editor "[Customers]Input"
  rm -f "$work/$2/Customers.png"
  expect_snapshots "$2" props-refused props-marker props-renamed
  "$qzbuild" --write-forms "$renamed" "$work/$2-props-sources" || { echo "qzbuild --write-forms failed"; exit 1; }
  local forms="$work/$2-props-sources/tables/Customers/forms"
  [ -e "$forms/Entry.json" ] && [ ! -e "$forms/Input.json" ] && [ -e "$forms/Detail.json" ] ||
    { echo "the form is not stored as Entry: $(ls "$forms")"; exit 1; }
  # The 12 typed in Header Marker and left by Escape is no marker.
  grep -q '"headers"' "$forms/Entry.json" && { echo "Escape kept the header marker typed"; exit 1; }
  # Without the property list following the editing, a matrix drawn asks its cells at once.
  local grid="$work/$2-matrix.QZB"
  fresh_structure "$2" "$grid"
  mkdir -p "$work/$2-config/Qz/$2-matrix.QZB"
  echo '<preferences><internal_prefs_qz><layout_editor show_props="1" use_list="0"/></internal_prefs_qz></preferences>' \
    >"$work/$2-config/Qz/$2-matrix.QZB/preferences.QzPreferences"
  XDG_CONFIG_HOME="$work/$2-config" play_events "$1" "$2" formeditor_matrix.events "$expected" "$grid" \
    "$work/$2-matrix.QZD" --design --form-editor "[Customers]Input"
  rm -f "$work/$2/Customers.png"
  expect_snapshots "$2" matrix-made matrix-filled page-added page-back page-next page-previous page-deleted font-chosen names-shown names-hidden \
    values-none values-kept matrix-scaled matrix-saved entry-order moved-after-save reverted
  # vAmount's default values typed in their dialog are there when it opens again.
  same_box "$2" values-none values-kept 0 0 300 200 && { echo "vAmount's default values were not kept"; exit 1; }
  # Object/Show Name puts the buttons' variable names in place of their titles; Show Resource
  # shows the titles again.
  same_box "$2" font-chosen names-shown 0 88 600 628 && { echo "Show Name changed nothing in the view"; exit 1; }
  same_box "$2" font-chosen names-hidden 0 88 600 628 || { echo "Show Resource did not show the titles again"; exit 1; }
  same_box "$2" matrix-saved entry-order 0 88 600 628 && { echo "Form/Entry Order shows no entry order"; exit 1; }
  # fName (scaled to 5..100 across, 215..225 down; its text, clear of the knobs the revert leaves
  # on it) moved after the save, and put back by the revert.
  same_box "$2" matrix-saved moved-after-save 10 296 45 304 && { echo "fName was not moved"; exit 1; }
  same_box "$2" matrix-saved reverted 10 296 45 304 || { echo "the revert did not put fName back"; exit 1; }
  # A page added is shown empty; the Page menu goes back to page 1; the page deleted again leaves
  # page 1 shown as before.
  same_box "$2" page-added page-back 0 88 600 628 && { echo "the page added shows page 1's objects"; exit 1; }
  same_box "$2" page-back page-deleted 0 88 600 628 || { echo "page 1 is not shown after the deletion"; exit 1; }
  # The toolbar's next and previous page buttons show page 2 and page 1 again.
  same_box "$2" page-added page-next 0 88 600 628 || { echo "the next page button did not show page 2"; exit 1; }
  same_box "$2" page-back page-previous 0 88 600 628 || { echo "the previous page button did not show page 1"; exit 1; }
  same_box "$2" matrix-made matrix-scaled 0 88 600 628 && { echo "the scale changed nothing in the view"; exit 1; }
  "$qzbuild" --write-forms "$grid" "$work/$2-matrix-sources" || { echo "qzbuild --write-forms failed"; exit 1; }
  python3 -S - "$work/$2-matrix-sources/tables/Customers/forms/Input.json" "$sample/tables/Customers/forms/Input.json" <<'PY' || { echo "the matrix is wrong"; exit 1; }
import json, sys
pages = json.load(open(sys.argv[1]))["pages"]
if len(pages) != len(json.load(open(sys.argv[2]))["pages"]):
    sys.exit("the page added and deleted left %d pages" % len(pages))
objects = [o for p in pages for o in p["objects"]]
made = [(o.get("columns", 2), o.get("rows", 2)) for o in objects if o["class"] == "matrix"]
# The form's own 3 by 2 grid, and the one drawn.
if sorted(made) != [(3, 2), (3, 4)]:
    sys.exit("the matrices' columns and lines are %s" % made)
# The rectangle drawn in its first cell, copied into each of the 12 cells (numbered).
grid = [o["rect"] for o in objects if o["class"] == "matrix" and o.get("rows") == 4][0]
inside = [o for o in objects if o["class"] == "rectangle" and grid[0] <= o["rect"][0] and o["rect"][2] <= grid[2]
          and grid[1] <= o["rect"][1] and o["rect"][3] <= grid[3]]
if len(inside) != 12 or len({tuple(o["rect"]) for o in inside}) != 12:
    sys.exit("the matrix's cells hold %s" % [(o["name"], o["rect"]) for o in inside])
# The font chosen in the Font menu.
if [o.get("font", {}).get("name") for o in objects if o["name"] == "fName"] != ["DejaVu Serif"]:
    sys.exit("fName's font is %s" % [o.get("font") for o in objects if o["name"] == "fName"])
# Scaled to 50 %: fName from [430, 10, 450, 200].
name = [o["rect"] for o in objects if o["name"] == "fName"]
if name != [[215, 5, 225, 100]]:
    sys.exit("fName scaled to 50 %% is at %s" % name)
PY
}

play_headless_and_x11
x11_was_played || exit 0

# The editor's window open and nothing happening: (almost) no processor time.
idle="$work/idle.QZB"
fresh_structure x11 "$idle"
mkdir -p "$work/idle"
(cd "$work" && exec "$qzdeskrun" --x11 --design --form-editor "[Customers]Input" \
  --events "$sample/tests/formeditor_idle.events" --snapshots "$work/idle" "$idle" --data "$work/idle.QZD" >/dev/null 2>&1) &
pid=$!
# Measured once the script has drawn the editor's window and stepped into its last wait (it
# snapshots the window first): on a loaded machine that may take a while, and no fixed pause
# would know how long.
for _ in $(seq 1 1200); do [ -s "$work/idle/idle-ready.png" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
[ -s "$work/idle/idle-ready.png" ] || { echo "the idle run showed no editor window"; exit 1; }
expect_idle "$pid" "an idle editor window"
