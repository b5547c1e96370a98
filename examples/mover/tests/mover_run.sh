#!/usr/bin/env bash
# Builds the mover sample's two databases and plays their event scripts in the design mode's
# explorer. Headless and under X11: the source duplicates its form Entry, which gives Entry1 with
# an object method of its own and no dialog. Under X11 (scripts/with-xvfb) two programs then run
# at once: the source copies Entry to the X clipboard, the target, which has an Entry, pastes it;
# the mover dialog shows the conflict, the copy is accepted as Entry1 with its object method,
# its choice list Colors and its menu bar Tools (copied, as the target has neither), and the move
# is logged in DBMoverLog.txt beside the target (Colors' item Red brings its library picture 5,
# under a new number as the target has a picture 5 of its own); the target then runs Entry1, whose
# button greets through its copied object method. Both modes also open the built-in object
# library and paste its first object into a new library of their own.
#   mover_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder mover)
trap 'rm -rf "$work"' EXIT

# The choice lists of a structure as source files, one a line.
lists_of() {  # STRUCTURE FOLDER
  rm -rf "$2" && "$qzbuild" --write-choicelists "$1" "$2" >/dev/null && (cd "$2" && find . -type f | sort)
}

# A form's object offers the list Colors (built from the sample's choicelists/), and the
# structure holds that list once, item for item as the source folder has it, its item Red
# showing the library picture PICTURE.
expect_colors() {  # WHAT STRUCTURE FORM_FILE FOLDER PICTURE
  grep -q '"choiceList": "Colors"' "$3" || { echo "$1: the form does not offer Colors:"; cat "$3"; exit 1; }
  local lists
  lists=$(lists_of "$2" "$4")
  [ "$lists" = "./choicelists/Colors.txt" ] || { echo "$1: the structure's choice lists are:"; echo "$lists"; exit 1; }
  sed "s/^Red | library picture 5$/Red | library picture $5/" "$sample/source/choicelists/Colors.txt" |
    cmp -s - "$4/choicelists/Colors.txt" || { echo "$1: the list Colors reads:"; cat "$4/choicelists/Colors.txt"; exit 1; }
}

# The forms of a structure as source files, one a line.
forms_of() {  # STRUCTURE FOLDER
  rm -rf "$2" && "$qzbuild" --write-forms "$1" "$2" >/dev/null && (cd "$2" && find . -type f | sort)
}

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample/source" "$work/$2.app/Source.QZB" >/dev/null
  play_events "$1" "$2" duplicate.events '' "$work/$2.app/Source.QZB" "$work/$2.app/Source.QZD" --design
  expect_snapshots "$2" menu duplicated
  local forms
  forms=$(forms_of "$work/$2.app/Source.QZB" "$work/$2.forms")
  [ "$forms" = "./forms/Entry.bGreet.txt
./forms/Entry.json
./forms/Entry1.bGreet.txt
./forms/Entry1.json" ] || { echo "the $1 duplicate left the forms:"; echo "$forms"; exit 1; }
  cmp -s "$work/$2.forms/forms/Entry.bGreet.txt" "$work/$2.forms/forms/Entry1.bGreet.txt" ||
    { echo "the $1 duplicate's object method differs"; exit 1; }
  # The duplicate uses the database's own list: it is not copied again.
  expect_colors "the $1 duplicate" "$work/$2.app/Source.QZB" "$work/$2.forms/forms/Entry1.json" "$work/$2.lists" 5
  library "$1" "$2"
}

# The built-in object library (built with qzbuild from the program's sources) shows its objects;
# its first one, copied, becomes the only object of a new library made in the home folder, which
# keeps it once the program has quit.
library() {  # MODE FOLDER
  local package="$HOME/Parts.QzLibrary"
  rm -rf "$package"
  play_events "$1" "$2" library.events '' "$work/$2.app/Source.QZB" "$work/$2.app/Source.QZD" --design
  expect_snapshots "$2" library library-pasted
  local objects
  objects=$(forms_of "$package/Parts.QIL" "$work/$2.library")
  [ "$objects" = "./forms/Object 1.json" ] || { echo "the $1 run left the new library with:"; echo "$objects"; exit 1; }
  grep -q '"title": "Cancel"' "$work/$2.library/forms/Object 1.json" ||
    { echo "the new library's object is not the copied button:"; cat "$work/$2.library/forms/Object 1.json"; exit 1; }
  rm -rf "$package"
}

two_programs() {
  local folder=$work/pair
  rm -rf "$folder" && mkdir -p "$folder/snapshots"
  "$qzbuild" "$sample/source" "$folder/Source.QZB" >/dev/null
  "$qzbuild" "$sample/target" "$folder/Target.QZB" >/dev/null
  # Moves are logged: the program's settings say so.
  mkdir -p "$XDG_CONFIG_HOME/Qz"
  echo '<preferences><general><mover log="true"/></general></preferences>' >"$XDG_CONFIG_HOME/Qz/Qz.QzPreferences"
  "$qzdeskrun" --display=x11 --design --events "$sample/tests/copy.events" --snapshots "$folder/snapshots" \
    "$folder/Source.QZB" --data "$folder/Source.QZD" >"$folder/copy.out" 2>"$folder/copy.err" &
  local source_pid=$!
  for _ in $(seq 1 600); do
    [ -s "$folder/snapshots/copied.png" ] && break
    kill -0 "$source_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$folder/snapshots/copied.png" ] || { echo "the source did not copy:"; cat "$folder/copy.out" "$folder/copy.err"; exit 1; }
  "$qzdeskrun" --display=x11 --design --events "$sample/tests/paste.events" --snapshots "$folder/snapshots" \
    "$folder/Target.QZB" --data "$folder/Target.QZD" >"$folder/paste.out" 2>"$folder/paste.err" ||
    { echo "the target's paste failed:"; cat "$folder/paste.out" "$folder/paste.err"; exit 1; }
  wait "$source_pid" || { echo "the source's run failed:"; cat "$folder/copy.out" "$folder/copy.err"; exit 1; }
  rm -f "$XDG_CONFIG_HOME/Qz/Qz.QzPreferences"
  [ -s "$folder/snapshots/conflict.png" ] && [ -s "$folder/snapshots/actions.png" ] ||
    { echo "the target showed no mover dialog"; ls "$folder/snapshots"; exit 1; }
  local forms
  forms=$(forms_of "$folder/Target.QZB" "$folder/forms")
  [ "$forms" = "./forms/Entry.json
./forms/Entry1.bGreet.txt
./forms/Entry1.json" ] || { echo "the paste left the target's forms:"; echo "$forms"; exit 1; }
  grep -q 'Hello from the copied form' "$folder/forms/forms/Entry1.bGreet.txt" || { echo "the pasted object method lost its text"; exit 1; }
  # Entry's choice list Colors, which the target lacked, came with it, once; the target has a
  # library picture 5 of its own, so Red's picture came as a copy under a new number.
  local picture
  lists_of "$folder/Target.QZB" "$folder/lists" >/dev/null
  picture=$(sed -n 's/^Red | library picture \([0-9]*\)$/\1/p' "$folder/lists/choicelists/Colors.txt")
  [ -n "$picture" ] && [ "$picture" != 5 ] || { echo "the pasted Red shows library picture '$picture'"; exit 1; }
  expect_colors "the paste" "$folder/Target.QZB" "$folder/forms/forms/Entry1.json" "$folder/lists" "$picture"
  # Entry's menu bar Tools, which the target lacked, came with it and is the one Entry1 shows.
  "$qzbuild" --write-menus "$folder/Target.QZB" "$folder/menus" >/dev/null
  [ -s "$folder/menus/menus/Tools.json" ] && grep -q '"title": "Tools"' "$folder/menus/menus/Tools.json" ||
    { echo "the paste left the target's menu bars:"; ls "$folder/menus/menus" 2>/dev/null; exit 1; }
  local bar
  bar=$(sed -n 's/.*"number": *\([0-9]*\).*/\1/p' "$folder/menus/menus/Tools.json" | head -1)
  grep -q "\"menuBar\": *$bar\b" "$folder/forms/forms/Entry1.json" ||
    { echo "Entry1 does not show the copied bar $bar:"; cat "$folder/forms/forms/Entry1.json"; exit 1; }
  local log="$folder/Logs/DBMoverLog.txt"
  [ -s "$log" ] || { echo "the move wrote no log"; ls "$folder"; exit 1; }
  grep -q "Object: Entry1 Kind : com.qz.private-editor-form ActionType : Copy" "$log" &&
    grep -q "Object has been renamed - Name was: Entry" "$log" || { echo "the move log reads:"; cat "$log"; exit 1; }
  # The target then runs the pasted form.
  local greeted
  greeted=$("$qzdeskrun" --display=x11 --execute-method --events "$sample/tests/run.events" --snapshots "$folder/snapshots" \
    "$folder/Target.QZB" --data "$folder/Target.QZD" 2>"$folder/run.err") || { echo "the target's run failed:"; cat "$folder/run.err"; exit 1; }
  [ "$greeted" = "Hello from the copied form" ] || { echo "the target's run printed:"; echo "$greeted"; cat "$folder/run.err"; exit 1; }
  echo "two programs: pasted"
}

play_headless_and_x11
if x11_was_played; then
  two_programs
fi
