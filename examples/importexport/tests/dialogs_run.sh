#!/usr/bin/env bash
# Builds the import/export sample and plays the import and export dialogs in the user mode as a
# user would, headless, and under X11 when a display is there (scripts/with-xvfb): a tab text file
# is imported (its delimiters shown in decimal, its line ends following the delimiter typed, its
# items in the pane selected by clicks and one widened by a drag of its edge), its
# columns bound to fields by double-clicks, searched in the Query form and sorted in Order By, and
# the selection exported as dBASE, which dbfread then reads, and as fixed-length text in the
# character set and with the paddings chosen (a number format chosen by a right click on its item), over ODBC into a table of an SQLite data source, and
# as XML with its DTD inside, which xmllint validates, all its records as text under a title, and
# through a form of the table chosen in the form mode;
# the export's settings are saved in a settings document; the file is imported again into a new
# table named in the dialog, its first field renamed in the fields list (the new table then chosen
# in the Tables menu), and once more into the copy,
# replacing its records, from the file's second line on.
#   dialogs_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder importexport-dialogs)
trap 'rm -rf "$work"' EXIT
sample_build "$work/People.QZB"
# Each run starts from the structure as built: an import adds a table to it.
cp "$work/People.QZB" "$work/People.QZB.built"
use_sqlite_odbc "$work" "$work/user-odbc.ini" || exit 1

run() {  # MODE FOLDER
  rm -f "$work/People.QZD"* "$work/copy.dbf" "$work/copy.txt" "$work/copy.xml" "$work/copy-all.txt" "$work/copy-form.txt" "$work/export-settings.xml"
  cp "$work/People.QZB.built" "$work/People.QZB"
  mkdir -p "$work/$2"
  printf 'Ada\t36\r\nBruno\t52\r\nChloe\t29\r\n' >"$work/people-in.txt"
  rm -f "$work/people-$2.db"
  printf '[qzpeople]\nDriver=QzSQLite3\nDatabase=%s\n' "$work/people-$2.db" >"$work/odbc.ini"
  /usr/bin/python3 -c "import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute(
    'CREATE TABLE People (name TEXT, age INTEGER, score REAL, born TEXT, member INTEGER)')" "$work/people-$2.db"
  sed "s|WORK|$work|g" "$sample/tests/dialogs.events" >"$work/dialogs.events"
  export XDG_CONFIG_HOME="$work/config-$2"
  "$qzdeskrun" "--display=$1" --user-mode --events "$work/dialogs.events" --snapshots "$work/$2" "$work/People.QZB" \
    --data "$work/People.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  # Alerts and errors are written out too: the one refusing a table name taken, and the XML
  # import's booleans that are no dates, are all the run may show.
  [ "$(cat "$work/$2.out")" = "A table with this name already exists.
Runtime error:
  The import or export could not be done. (2 dates could not be read and were imported empty, the first \"false\" in record 1, field born)" ] ||
    { echo "the $1 run printed:"; cat "$work/$2.out"; exit 1; }
  expect_snapshots "$2" import fixedformat windows decimal unix custom bound selectone selecttwo widened rebound boundagain heldrebound delimiters query orderby sorted options exportfields encoding paddings \
    scoreformat formats odbcsource odbcfields xmloptions xmlfields textoptions modetabs formmode takenname newtable replace xmlimport
  # LF typed for the records turned the line ends from Windows to unix; the custom line ends
  # showed the delimiters' page.
  same_box "$2" windows unix 145 68 400 88 && { echo "the $1 line ends did not follow the delimiter"; exit 1; }
  same_box "$2" decimal custom 10 70 140 120 || { echo "the $1 custom line ends showed another page"; exit 1; }
  # The names imported, the second column into the score, the age left to nothing; the query kept
  # the scores over 30 and the sort put them by name descending.
  local read
  read=$(/usr/bin/python3 -c "
import dbfread, sys
table = dbfread.DBF(sys.argv[1])
print([f.name for f in table.fields])
for r in table: print(r['name'], r['age'], r['score'])" "$work/copy.dbf")
  [ "$read" = "['name', 'age', 'score', 'born', 'member']
Bruno 0 52.0
Ada 0 36.0" ] || { echo "the $1 run exported:"; echo "$read"; exit 1; }
  # The settings document of the export: its root, the format and the five fields.
  grep -q '<settings-import-export' "$work/export-settings.xml" && grep -q 'format="DBF"' "$work/export-settings.xml" &&
    [ "$(grep -c '<field ' "$work/export-settings.xml")" = 5 ] ||
    { echo "the $1 run saved these settings:"; cat "$work/export-settings.xml"; exit 1; }
  # The fixed-length export pads its text with zeros and its numbers with the "*" typed as 2A.
  head -c 40 "$work/copy.txt" | grep -q '^Bruno00000' && grep -q '\*52' "$work/copy.txt" ||
    { echo "the $1 run padded the fixed-length export so:"; head -c 200 "$work/copy.txt" | od -c | head; exit 1; }
  # Its scores in the number format chosen by a right click on their item.
  grep -q '\*52\.00' "$work/copy.txt" && grep -q '\*36\.00' "$work/copy.txt" ||
    { echo "the $1 run wrote the scores so:"; head -c 200 "$work/copy.txt" | od -c | head; exit 1; }
  # Its booleans in the words of the format chosen for them.
  [ "$(tr -d '\r' <"$work/copy.txt" | grep -c 'No *$')" = 2 ] && ! grep -q False "$work/copy.txt" ||
    { echo "the $1 run wrote the booleans so:"; od -c "$work/copy.txt" | head; exit 1; }
  # The ODBC export: the two rows of the selection, in its order, in the source's table.
  read=$(/usr/bin/python3 -c "
import sqlite3, sys
for r in sqlite3.connect(sys.argv[1]).execute('SELECT name, score FROM People ORDER BY rowid'): print(*r)" \
    "$work/people-$2.db")
  [ "$read" = "Bruno 52.0
Ada 36.0" ] || { echo "the $1 run exported over ODBC:"; echo "$read"; exit 1; }
  # The XML export holds its DTD, which its records follow.
  grep -q '<!DOCTYPE' "$work/copy.xml" && grep -q 'Bruno' "$work/copy.xml" && grep -q '<member>' "$work/copy.xml" &&
    ! grep -q '<born>' "$work/copy.xml" && xmllint --valid --noout "$work/copy.xml" ||
    { echo "the $1 run exported this XML:"; head -c 1500 "$work/copy.xml"; exit 1; }
  # The tab text of all three records: the title, the titles of the line number and the columns,
  # then the numbered lines, each ended by a carriage return alone.
  read=$(/usr/bin/python3 -c "
import sys
text = open(sys.argv[1], encoding='latin-1', newline='').read()
assert '\n' not in text, repr(text[:200])
lines = text.split('\r')
print(lines[0]); print(lines[1].split('\t')[1:])
print(sorted((l.split('\t')[0], l.split('\t')[1]) for l in lines[2:] if l))" "$work/copy-all.txt")
  [ "$read" = "People of the copy
['name', 'age', 'score', 'born', 'member']
[('1', 'Ada'), ('2', 'Bruno'), ('3', 'Chloe')]" ] || { echo "the $1 run exported all the records so:"; echo "$read"; exit 1; }
  # The export through the form "Columns": its two fields, the options of the export before.
  read=$(/usr/bin/python3 -c "
import sys
lines = open(sys.argv[1], encoding='latin-1', newline='').read().split('\r')
print(lines[1].split('\t')[1:], len([l for l in lines[2:] if l]))" "$work/copy-form.txt")
  [ "$read" = "['name', 'score'] 3" ] || { echo "the $1 run exported through the form so:"; echo "$read"; exit 1; }
  # The second import made the table "Arrivals" of the file's columns, the first renamed in the
  # fields list, and put the three people into it.
  read=$(/usr/bin/python3 -c "
import sqlite3, sys
structure = sqlite3.connect(sys.argv[1])
(table,) = structure.execute(\"SELECT id FROM qz_tables WHERE name = 'Arrivals'\").fetchone()
print([r for r in structure.execute('SELECT name, kind FROM qz_fields WHERE tbl = ? ORDER BY id', (table,))])
for r in sqlite3.connect(sys.argv[2]).execute(f'SELECT f1, f2 FROM t{table} ORDER BY rn'): print(*r)" \
    "$work/People.QZB" "$work/People.QZD")
  [ "$read" = "[('name', 10), ('Field_2', 6)]
Ada 36.0
Bruno 52.0
Chloe 29.0" ] || { echo "the $1 run imported into a new table:"; echo "$read"; exit 1; }
  # An import replaced the records of [Copy] by the file's lines from the second on; the last one
  # added the two people of the XML export.
  read=$(/usr/bin/python3 -c "
import sqlite3, sys
structure = sqlite3.connect(sys.argv[1])
(table,) = structure.execute(\"SELECT id FROM qz_tables WHERE name = 'Copy'\").fetchone()
print([r[0] for r in sqlite3.connect(sys.argv[2]).execute(f'SELECT f1 FROM t{table} ORDER BY rn')])" \
    "$work/People.QZB" "$work/People.QZD")
  [ "$read" = "['Bruno', 'Chloe', 'Bruno', 'Ada']" ] ||
    { echo "the $1 run replaced the copy's records, then added the XML's, so:"; echo "$read"; exit 1; }
  # dBASE has no line ends and no delimiters' page, and without a title its field goes: the
  # options of the dBASE export show none of them, those of the text export all three.
  local box
  for box in "10 100 400 118" "145 240 520 258" "240 36 350 56"; do
    # shellcheck disable=SC2086
    has_pixel "$2" options $box 'r < 128' && { echo "the $1 dBASE options show something at $box"; exit 1; }
    # shellcheck disable=SC2086
    has_pixel "$2" textoptions $box 'r < 128' || { echo "the $1 text options show nothing at $box"; exit 1; }
  done
  # The item pane: a selected item is darker than the others; the widened name pushed the score's
  # left edge (its white line) from 365 to 405.
  local dark='r < 200' light='r > 200'
  has_pixel "$2" selectone 280 97 290 99 "$dark" && { echo "the $1 click selected the name too"; exit 1; }
  has_pixel "$2" selectone 380 97 390 99 "$dark" || { echo "the $1 click did not select the score"; exit 1; }
  has_pixel "$2" selecttwo 280 97 290 99 "$dark" || { echo "the $1 Control-click did not add the name"; exit 1; }
  has_pixel "$2" selecttwo 380 97 390 99 "$light" && { echo "the $1 Control-click lost the score"; exit 1; }
  # Each item shows the icon of its kind left of its name.
  has_pixel "$2" selectone 270 100 285 114 'r < 128' || { echo "the $1 item shows no icon"; exit 1; }
  has_pixel "$2" widened 366 98 400 100 "$light" && { echo "the $1 drag did not widen the name"; exit 1; }
  has_pixel "$2" widened 405 98 406 100 'r == 255' || { echo "the $1 drag did not move the score"; exit 1; }
  # The form mode shows the chosen form under the list of forms: its fields' frames.
  has_pixel "$2" formmode 25 220 245 300 'r < 128' || { echo "the $1 form mode shows no picture of the form"; exit 1; }
  has_pixel "$2" modetabs 25 220 245 300 'r < 128' && { echo "the $1 fields mode shows a form's picture"; exit 1; }
  # The second item's pop-up bound its column to another field and back.
  same_box "$2" widened rebound 405 95 505 115 && { echo "the $1 pop-up bound the column to nothing new"; exit 1; }
  same_box "$2" widened boundagain 405 95 505 115 || { echo "the $1 pop-up did not bind the column back"; exit 1; }
  # A press held on the name offered the same fields.
  same_box "$2" rebound heldrebound 405 95 505 115 || { echo "the $1 held press bound the column otherwise"; exit 1; }
  # The items the dialog shows: two lines before the double-clicks and after them.
  same_box "$2" import bound 265 94 520 306 && { echo "the $1 double-clicks bound nothing"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0
