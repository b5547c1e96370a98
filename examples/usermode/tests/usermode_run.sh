#!/usr/bin/env bash
# Builds the user mode sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the program opens in the user mode on the first
# table's list, people are entered from its Records menu, the tables switched from the Tables
# submenu and from the table chooser (whose form method switches through its commands), a query
# and two sorts run from their editors, and Test Application starts the application, which reads
# them. The window's title follows the counts. Quit with a record open asks whether to save it
# (cancelled, saved, not saved). Then the program runs without a database: the
# user-mode window with its menu bar, and Quit quits; with the start-up setting 2 it opens the
# database opened last; with 1 the open-database dialog proposes it (a missing structure file is
# refused there), with 3 the dialog is cancelled and nothing opens. Settings asking for more cache
# than the machine has show the cache alert, which lets the database open. Last, rows are added
# in the list itself: one typed into and kept, one given up with Escape, one deleted. City's list
# form, wider than the window, scrolls across by a bar along the window's bottom.
#   usermode_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder usermode)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Usermode.QZB"
expected="Hello from the user mode.
2 people entered in the user mode: Ada 36; Bruno 52; 
Goodbye."

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Usermode.QZD"*
  # The window opens where the database's preferences keep it, and is kept there when it ends.
  export XDG_CONFIG_HOME="$work/config-$2"
  local prefs="$XDG_CONFIG_HOME/Qz/Usermode.QZB/preferences.QzPreferences"
  mkdir -p "$(dirname "$prefs")"
  # Note keeps its placeholder: no default forms are made for it.
  echo '<preferences><windows><main left="60" top="50" width="600" height="340"/></windows>'\
'<general><automatisms automatic_form_creation="1"/></general></preferences>' >"$prefs"
  "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/people.events" --snapshots "$work/$2" \
    "$work/Usermode.QZB" --data "$work/Usermode.QZD" >"$work/$2.out" 2>"$work/$2.err" ||
    { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; exit 1
  fi
  python3 -S - "$work/$2/start.png" "$(dirname "$0")/../../../scripts" <<'PY' || { echo "the $1 window is not where it was kept"; exit 1; }
import sys
sys.path.insert(0, sys.argv[2])
from png_pixels import read_png
width, height, _, _ = read_png(sys.argv[1])
sys.exit(0 if width == 600 else 1)
PY
  grep -q '<main left="60" top="50" width="600" height="340"/>' "$prefs" ||
    { echo "the $1 run kept the window at:"; cat "$prefs"; exit 1; }
  for name in start list noform city-wide city-across tablewindow chooser orderby query unfinished found descending ascending hello "Person__2_of_2" \
    "City__0_of_0" Records Tables; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The list's rows after the sorts: Bruno first, then as entered (alphabetical) again.
  python3 -S - "$work/$2" "$(dirname "$0")/../../../scripts" <<'PY' || { echo "the $1 sorts did not reorder the list"; exit 1; }
import sys
sys.path.insert(0, sys.argv[2])
from png_pixels import read_png
def rows(name):
    width, height, channels, data = read_png(f"{sys.argv[1]}/{name}.png")
    return [data[y][:300 * channels] for y in range(40, 100)]
sys.exit(0 if rows("descending") != rows("ascending") and rows("ascending") == rows("list") else 1)
PY
  # The query found one row: the second row's name box is gone.
  has_pixel "$2" found 10 62 150 82 'r < 100 and g < 100 and b < 100' && { echo "the $1 query found both"; exit 1; }
  # Quit with a record open asks whether to save it: cancelled, then saved; then not saved.
  rm -f "$work/Usermode.QZD"*
  local quit
  for quit in quit dontsave; do
    "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/$quit.events" "$work/Usermode.QZB" \
      --data "$work/Usermode.QZD" >"$work/$2.$quit.out" 2>"$work/$2.$quit.err" ||
      { echo "the $1 run of $quit failed:"; cat "$work/$2.$quit.err"; exit 1; }
    [ "$(cat "$work/$2.$quit.out")" = "Goodbye." ] || { echo "the $1 run of $quit printed:"; cat "$work/$2.$quit.out"; exit 1; }
  done
  "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/kept.events" "$work/Usermode.QZB" \
    --data "$work/Usermode.QZD" >"$work/$2.kept.out" 2>"$work/$2.kept.err" ||
    { echo "the $1 run of kept failed:"; cat "$work/$2.kept.err"; exit 1; }
  [ "$(cat "$work/$2.kept.out")" = "1 people entered in the user mode: Ada 36; 
Goodbye." ] || { echo "the $1 run after the quits printed:"; cat "$work/$2.kept.out"; exit 1; }
  # Without a database: the bar and nothing under it; Quit ends the run before anything else.
  "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/nodatabase.events" --snapshots "$work/$2" \
    >"$work/$2.nodb.out" 2>"$work/$2.nodb.err" || { echo "the $1 run without a database failed:"; cat "$work/$2.nodb.err"; exit 1; }
  [ -s "$work/$2/nodatabase.png" ] || { echo "the $1 run without a database wrote no nodatabase.png"; exit 1; }
  has_pixel "$2" nodatabase 0 40 200 200 'r < 200' && { echo "the $1 run without a database shows a list"; exit 1; }
  # Without a database again, the program's settings saying "startup_mode" 2: the database opened
  # last (kept in the same settings by the runs above) opens again, with its data.
  local settings="$XDG_CONFIG_HOME/Qz/Qz.QzPreferences"
  grep -q 'Usermode.QZB' "$settings" || { echo "the $1 runs kept no last database:"; cat "$settings"; exit 1; }
  python3 -S - "$settings" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
general = tree.getroot().find("general")
ET.SubElement(general, "automatisms", {"startup_mode": "2"})
tree.write(sys.argv[1])
PY
  "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/kept.events" \
    >"$work/$2.reopen.out" 2>"$work/$2.reopen.err" || { echo "the $1 run reopening the last database failed:"; cat "$work/$2.reopen.err"; exit 1; }
  [ "$(cat "$work/$2.reopen.out")" = "1 people entered in the user mode: Ada 36; 
Goodbye." ] || { echo "the $1 run reopening the last database printed:"; cat "$work/$2.reopen.out"; cat "$work/$2.reopen.err"; exit 1; }
  # "startup_mode" 1: the open-database dialog proposes the database opened last; a structure file
  # that is not there is refused in the dialog, the one typed then opens with its data.
  python3 -S - "$settings" 1 <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
tree.getroot().find("general").find("automatisms").set("startup_mode", sys.argv[2])
tree.write(sys.argv[1])
PY
  { printf 'expect-window Open database\nclick vStructurePath\nkey A ctrl\ntype /nowhere/Gone.QZB\nclick bOpen\n'
    printf 'expect-window Open database\nsnapshot opendatabase\nclick vStructurePath\nkey A ctrl\n'
    printf 'type %s\nclick bOpen\n' "$work/Usermode.QZB"
    cat "$sample/tests/kept.events"; } >"$work/opendatabase-$2.events"
  "$qzdeskrun" "--display=$1" --user-mode --events "$work/opendatabase-$2.events" --snapshots "$work/$2" \
    >"$work/$2.opendb.out" 2>"$work/$2.opendb.err" || { echo "the $1 run opening from the dialog failed:"; cat "$work/$2.opendb.err"; exit 1; }
  [ "$(cat "$work/$2.opendb.out")" = "1 people entered in the user mode: Ada 36; 
Goodbye." ] || { echo "the $1 run opening from the dialog printed:"; cat "$work/$2.opendb.out"; cat "$work/$2.opendb.err"; exit 1; }
  [ -s "$work/$2/opendatabase.png" ] || { echo "the $1 run wrote no opendatabase.png"; exit 1; }
  # "startup_mode" 3: the same dialog; cancelled, nothing opens and Quit quits.
  python3 -S - "$settings" 3 <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
tree.getroot().find("general").find("automatisms").set("startup_mode", sys.argv[2])
tree.write(sys.argv[1])
PY
  printf 'expect-window Open database\nclick bCancel\nexpect-window User Mode\nmenu User/File/Quit\n' >"$work/canceldb-$2.events"
  "$qzdeskrun" "--display=$1" --user-mode --events "$work/canceldb-$2.events" \
    >"$work/$2.canceldb.out" 2>"$work/$2.canceldb.err" || { echo "the $1 run cancelling the dialog failed:"; cat "$work/$2.canceldb.err"; exit 1; }
  [ ! -s "$work/$2.canceldb.out" ] || { echo "the $1 run cancelling the dialog printed:"; cat "$work/$2.canceldb.out"; exit 1; }
  # Settings asking for a cache larger than the machine's memory: the cache alert tells the two
  # figures before the database opens, and Open goes on with what was obtained.
  python3 -S - "$settings" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
database = tree.getroot().find("database")
if database is None:
    database = ET.SubElement(tree.getroot(), "database")
ET.SubElement(database, "cache", {"adaptative": "false", "size_fixed": "2000000000"})
tree.write(sys.argv[1])
PY
  { printf 'expect-window Cache\nsnapshot cachealert\nclick bOK\n'; cat "$sample/tests/kept.events"; } >"$work/cache-$2.events"
  "$qzdeskrun" "--display=$1" --user-mode --events "$work/cache-$2.events" --snapshots "$work/$2" "$work/Usermode.QZB" \
    --data "$work/Usermode.QZD" >"$work/$2.cache.out" 2>"$work/$2.cache.err" ||
    { echo "the $1 run with the cache alert failed:"; cat "$work/$2.cache.err"; exit 1; }
  [ "$(cat "$work/$2.cache.out")" = "1 people entered in the user mode: Ada 36; 
Goodbye." ] || { echo "the $1 run with the cache alert printed:"; cat "$work/$2.cache.out"; cat "$work/$2.cache.err"; exit 1; }
  # The figure obtained shows in its box.
  has_pixel "$2" cachealert 205 66 300 82 'r < 100 and g < 100 and b < 100' || { echo "the $1 cache alert shows no figures"; exit 1; }
  python3 -S - "$settings" <<'PY'
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
database = tree.getroot().find("database")
database.remove(database.find("cache"))
tree.write(sys.argv[1])
PY
  # Rows added in the list itself: one typed into and kept, one given up, which leaves no record,
  # one deleted from the Records menu.
  "$qzdeskrun" "--display=$1" --user-mode --events "$sample/tests/inlist.events" --snapshots "$work/$2" "$work/Usermode.QZB" \
    --data "$work/Usermode.QZD" >"$work/$2.inlist.out" 2>"$work/$2.inlist.err" ||
    { echo "the $1 run adding rows in the list failed:"; cat "$work/$2.inlist.err"; exit 1; }
  [ "$(cat "$work/$2.inlist.out")" = "2 people entered in the user mode: Ada 36; Cleo 41; 
Goodbye." ] || { echo "the $1 run adding rows in the list printed:"; cat "$work/$2.inlist.out"; cat "$work/$2.inlist.err"; exit 1; }
  # The list shows under the menu bar: the first row's name box starts below it.
  has_pixel "$2" list 10 40 150 60 'r < 100 and g < 100 and b < 100' || { echo "the $1 list shows no rows"; exit 1; }
  # A table without a form: the placeholder's text under the bar, where a list would be.
  has_pixel "$2" noform 10 35 300 60 'r < 100 and g < 100 and b < 100' || { echo "the $1 run shows no placeholder"; exit 1; }
  has_pixel "$2" noform 10 68 300 90 'r < 100 and g < 100 and b < 100' || { echo "the $1 placeholder shows no table name"; exit 1; }
  has_pixel "$2" tablewindow 10 40 150 60 'r < 100 and g < 100 and b < 100' ||
    { echo "the $1 table window shows no rows"; exit 1; }
  # City's list form, 782 wide, in the 600-wide window: its header's Region (640..780 across) out
  # of sight and a bar along the bottom (rows 325..340); the bar dragged, Region shows and City's
  # own header has gone by.
  has_pixel "$2" city-wide 4 325 400 340 'r < 200' || { echo "the $1 wide list has no bar across"; exit 1; }
  has_pixel "$2" city-wide 8 22 40 40 'r < 100 and g < 100 and b < 100' &&
    ! has_pixel "$2" city-wide 450 22 600 40 'r < 100 and g < 100 and b < 100' ||
    { echo "the $1 wide list does not start at its left"; exit 1; }
  has_pixel "$2" city-across 450 22 520 40 'r < 100 and g < 100 and b < 100' &&
    ! has_pixel "$2" city-across 8 22 40 40 'r < 100 and g < 100 and b < 100' ||
    { echo "the $1 wide list did not scroll across"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
