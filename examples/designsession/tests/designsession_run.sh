#!/usr/bin/env bash
# Builds the design session sample and plays its event scripts in the design mode, headless and
# under X11 when a display is there (scripts/with-xvfb), as a new developer uses the tools:
# - form.events: the Card form's box, clicked and dragged half a second later, moves; its width
#   typed in the property list is stored when Control-W closes the editor, and the property list
#   closes with its editor (opened again, the form shows both); Control-A selects a cell of the
#   property list, and Return ends the typing of a label (it keeps no line break);
# - methods.events: a method made by File > New > Method... is listed at once in its editor's
#   Methods list and on the explorer's methods page; Control-W and File > Close close the method
#   editor (what is typed afterwards stays out of the method);
# - replace.events: Find in Design replaces a variable in every method, one of them open in its
#   editor with a line not stored yet (stored before the search);
# - rename.events: a method renamed from the explorer, its callers updated, while a caller's editor
#   holds lines not stored yet: they are stored, their call replaced too and shown in the editor;
# - modal.events: while Find in Design is up, a method editor behind it brought forward takes
#   no keys and the menus wait;
# - modalrun.events: neither the Execute Method dialog nor the alert of the method it runs lets
#   the method editors behind them take keys;
# - closing.events: Control-W and File > Close close the toolbox, the runtime explorer, the
#   compiler window and a search's results; File > Close on the explorer ends the run;
# - formbar.events: with a form editor open, the explorer in front chooses in the design bar, and
#   the form editor in front reaches the design menus' items its own bar lacks;
# - names.events: a name too long for a method, new or renamed, is refused saying the limit;
# - status.events: two method editors open each show their own caret and message in the status
#   line, in front or behind, and after the other one closed;
# - parse.events: a line that does not parse is marked in red as it is typed, stored as typed, and
#   the method is refused with its line when the start-up method calls it (qzbuild refuses it too);
# - execute.events: the Execute Method dialog's Debug button runs the method in the debugger, whose
#   code view indents the method's block;
# - toolwindows.events: the toolbox's tips page and the runtime explorer draw what is typed into
#   their text entries, and the tip saved says so;
# - runmenu.events: Run > Execute Method... runs the method typed in its dialog, Test Application
#   runs the start-up method again in a process of its own, Design > Start
#   Compilation compiles the structure in the compiler window, File > Backup... writes an archive
#   and File > Restore... restores it, Tools > Quick Report... and Labels... open their editors,
#   Database Settings... and Preferences... the settings dialogs.
#   designsession_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder designsession)
trap 'rm -rf "$work"' EXIT

# A fresh structure of the sample for a script (the user's preferences too: each run starts as
# a new developer's).
fresh() {  # FOLDER
  rm -rf "$work/$1.app" && mkdir -p "$work/$1.app"
  "$qzbuild" "$sample" "$work/$1.app/Session.QZB" >/dev/null || { echo "qzbuild failed on the sample"; exit 1; }
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Session.QZB"
}

# The code resources ('CCQz') of the structure's methods that hold TEXT.
methods_holding() {  # STRUCTURE TEXT
  python3 -S - "$1" "$2" <<'PY'
import sqlite3, struct, sys
code = struct.unpack('>i', b'CCQz')[0]
rows = [d for t, d in sqlite3.connect(sys.argv[1]).execute('select type, data from resources') if t == code]
print(len([d for d in rows if sys.argv[2].encode() in d]))
PY
}

run() {  # MODE FOLDER
  local app="$work/$2.app/Session.QZB" data="$work/$2.app/Session.QZD"

  fresh "$2"
  play_events "$1" "$2" form.events '' "$app" "$data" --design
  expect_snapshots "$2" card-opened card-dragged props-width card-reopened props-reopened props-select-all title-typed
  # The box (40..140 across, 50..90 down, at window row 88 + top) left its place at once.
  same_box "$2" card-opened card-dragged 0 130 300 200 && { echo "the $1 run did not drag the box"; exit 1; }
  "$qzbuild" --write-forms "$app" "$work/$2.forms" >/dev/null
  python3 -S - "$work/$2.forms/tables/Person/forms/Card.json" <<'PY' || { echo "the $1 run did not store the drag, the widths and the label"; exit 1; }
import json, sys
objects = {o["name"]: o for o in json.load(open(sys.argv[1]))["pages"][0]["objects"]}
# Dragged by (+30, +10) from [50, 40, 90, 140], then 150 wide, then 160.
if objects["box"]["rect"] != [60, 70, 100, 230]:
    sys.exit("the box is at %s" % objects["box"]["rect"])
if objects["tTitle"].get("text") != "Given name":
    sys.exit("the label reads %r" % objects["tTitle"].get("text"))
PY
  same_box "$2" card-dragged card-reopened 0 130 300 200 && { echo "the $1 run did not show the stored width again"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" methods.events $'Method Fresh created\nMethod Fresh stored\nMethod Greet created\nMethod Greet stored\nMethod Fresh unchanged' \
    "$app" "$data" --design
  expect_snapshots "$2" methods-before fresh-opened methods-fresh methods-greet fresh-reopened
  # The new method in the editor's Methods list (a fourth row: Double, Farewell, Fresh, Greeting).
  has_pixel "$2" fresh-opened 324 320 420 334 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run: the new method is not in its editor's Methods list"; exit 1; }
  # The explorer's methods page, before and after each method made.
  same_box "$2" methods-before methods-fresh 132 12 548 296 && { echo "the $1 run: the explorer does not list Fresh"; exit 1; }
  same_box "$2" methods-fresh methods-greet 132 12 548 296 && { echo "the $1 run: the explorer does not list Greet"; exit 1; }
  # What was typed before Control-W is stored; what was typed after it is not.
  [ "$(methods_holding "$app" "typed in Fresh")" = 1 ] || { echo "the $1 run did not store Fresh's line"; exit 1; }
  [ "$(methods_holding "$app" 99)" = 0 ] || { echo "the $1 run typed into a method closed by Control-W"; exit 1; }
  [ "$(methods_holding "$app" "Made in the session")" = 1 ] || { echo "the $1 run did not store Greet's line"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" replace.events 'Method Farewell unchanged' "$app" "$data" --design
  expect_snapshots "$2" farewell-typed found replaced farewell-replaced
  # Every method names vWelcome, none vGreeting; Farewell kept the line its editor had not stored.
  [ "$(methods_holding "$app" vWelcome)" = 2 ] && [ "$(methods_holding "$app" vGreeting)" = 0 ] ||
    { echo "the $1 run did not replace in every method"; exit 1; }
  [ "$(methods_holding "$app" 'typed before the replace')" = 1 ] || { echo "the $1 run lost the editor's line"; exit 1; }
  # The editor shows the method as stored now: vWelcome where vGreeting stood (its last line).
  same_box "$2" farewell-typed farewell-replaced 50 80 640 96 && { echo "the $1 run: the editor does not show the replace"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" rename.events $'Goodbye, 22 letters later\nMethod Greeting unchanged' "$app" "$data" --design
  expect_snapshots "$2" greeting-typed renamed greeting-renamed
  # Greeting keeps its typed line and calls Adieu; no code names Farewell any more.
  [ "$(methods_holding "$app" 'kept line')" = 1 ] && [ "$(methods_holding "$app" Adieu)" = 1 ] &&
    [ "$(methods_holding "$app" Farewell)" = 0 ] || { echo "the $1 run did not update the caller its editor held"; exit 1; }
  # The editor shows the call as replaced (line 5, rows 112..126).
  same_box "$2" greeting-typed greeting-renamed 56 112 300 126 && { echo "the $1 run: the editor does not show the rename"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" modal.events $'Method Farewell unchanged\nMethod Greeting unchanged' "$app" "$data" --design
  expect_snapshots "$2" farewell-after-dialog
  [ "$(methods_holding "$app" yy)" = 0 ] || { echo "the $1 run typed into a method behind the dialog"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" modalrun.events $'Goodbye, 22 letters later\nMethod Farewell unchanged\nMethod Greeting unchanged' \
    "$app" "$data" --design
  [ "$(methods_holding "$app" qq)" = 0 ] && [ "$(methods_holding "$app" ww)" = 0 ] ||
    { echo "the $1 run typed into a method behind a dialog or an alert"; exit 1; }

  fresh "$2"
  output_filter='s/^Compiled in [0-9]+\.[0-9]+ s:/Compiled in T s:/' play_events "$1" "$2" closing.events $'Compiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled\nCompiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled' \
    "$app" "$data" --design

  fresh "$2"
  play_events "$1" "$2" formbar.events '' "$app" "$data" --design

  fresh "$2"
  play_events "$1" "$2" names.events \
    $'The name "AbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcde" is too long for a method: a method\'s name has at most 31 characters.\nThe name "AbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcdefghijAbcde" is too long for a method: a method\'s name has at most 31 characters.' \
    "$app" "$data" --design

  fresh "$2"
  play_events "$1" "$2" status.events $'Method Greeting stored\nMethod Farewell stored' "$app" "$data" --design
  expect_snapshots "$2" greeting-typed farewell-typed greeting-again farewell-again
  # The caret's place and the message (464..636 across, 399..417 down) of each editor stay its own.
  same_box "$2" greeting-typed farewell-typed 464 399 636 417 && { echo "the $1 run: both editors showed one status"; exit 1; }
  same_box "$2" greeting-typed greeting-again 464 399 636 417 || { echo "the $1 run: Greeting shows another editor's status"; exit 1; }
  same_box "$2" farewell-typed farewell-again 464 399 636 417 || { echo "the $1 run: Farewell shows the closed editor's status"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" parse.events 'Method Double stored' "$app" "$data" --design
  expect_snapshots "$2" double-opened double-marked
  # The line typed is underlined in red (line 2, its underline at window row 80) as it is typed;
  # the first line, which reads, is not.
  has_pixel "$2" double-marked 56 78 130 83 'r > 180 and g < 110 and b < 110' ||
    { echo "the $1 run did not mark the line that does not parse"; exit 1; }
  has_pixel "$2" double-marked 56 60 130 66 'r > 180 and g < 110 and b < 110' && { echo "the $1 run marked a line that reads"; exit 1; }
  # Stored as typed, the method is refused when the start-up method calls it, naming the line.
  local said
  said=$("$qzdeskrun" --display=headless "$app" --data "$data" 2>/dev/null) && { echo "the $1 run: the broken method ran"; exit 1; }
  [ "$said" = $'Runtime error in method "onStartup", line 2:\n  The method holds a line that does not read: it cannot run. (line 2 of "Double": $x:=((1+)\n  > vTotal:=Double (21)' ] ||
    { echo "the $1 run: the refused method said:"; echo "$said"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" execute.events 'Goodbye, 22 letters later' "$app" "$data" --execute-method
  expect_snapshots "$2" execute-stopped
  # Greeting's code in the debugger is indented by its blocks: the If (line 3, rows 98..110) and
  # its End if start at the text's left, Farewell inside it (line 4, rows 114..128) a level in.
  has_pixel "$2" execute-stopped 64 98 76 110 'r + g + b < 600' && has_pixel "$2" execute-stopped 78 114 140 128 'r + g + b < 600' ||
    { echo "the $1 run: the debugger drew no code"; exit 1; }
  has_pixel "$2" execute-stopped 64 114 77 128 'r + g + b < 600' && { echo "the $1 run: the debugger drew the block unindented"; exit 1; }

  fresh "$2"
  play_events "$1" "$2" toolwindows.events '' "$app" "$data" --design
  expect_snapshots "$2" tips-empty tips-typed tips-saved live-rates-empty live-rates-typed
  # The tip's name in its entry (290..570 across, 40..60 down), and the confirmation line of the
  # save (10..460, 306..326).
  has_pixel "$2" tips-typed 295 44 565 56 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run drew nothing of the tip's name typed"; exit 1; }
  has_pixel "$2" tips-empty 295 44 565 56 'r < 90 and g < 90 and b < 90' && { echo "the $1 run: the tip's name was not empty"; exit 1; }
  has_pixel "$2" tips-saved 14 310 400 322 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run showed no confirmation of the save"; exit 1; }
  # The refresh rate typed (385..440 across, 34..54 down), right of where the caret stood before.
  has_pixel "$2" live-rates-typed 391 38 400 50 'r < 90 and g < 90 and b < 90' ||
    { echo "the $1 run drew nothing of the refresh rate typed"; exit 1; }
  # The tip is stored: 'LiHe' names it, 'HEQZ' holds its text.
  python3 -S - "$app" <<'PY' || { echo "the $1 run did not store the tip"; exit 1; }
import sqlite3, struct, sys
rows = {struct.pack('>i', t): d for t, d in sqlite3.connect(sys.argv[1]).execute('select type, data from resources')}
sys.exit(0 if b'Greeting' in rows.get(b'LiHe', b'') and b'Says hello' in rows.get(b'HEQZ', b'') else 1)
PY

  # Its own folder: the restore's archive is named by its path in the script.
  local menus="$work/runmenu.app"
  rm -rf "$menus" && mkdir -p "$menus/tests"
  "$qzbuild" "$sample" "$menus/Session.QZB" >/dev/null || { echo "qzbuild failed on the sample"; exit 1; }
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Session.QZB"
  sed "s|WORK|$work|g" "$sample/tests/runmenu.events" >"$menus/tests/runmenu.events"
  sample=$menus output_filter='s/^Compiled in [0-9]+\.[0-9]+ s:/Compiled in T s:/' play_events "$1" "$2" runmenu.events \
    $'Goodbye, 22 letters later\nThe application started again: 2\nCompiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled\nThe archive was restored.' \
    "$menus/Session.QZB" "$menus/Session.QZD" --design
  expect_snapshots "$2" compiled quick-report labels database-settings preferences
  # The archive written, and its structure and data restored beside it.
  [ -s "$menus/Session[0001].QBK" ] && [ -s "$menus/Session[0001]/Session.QZB" ] && [ -s "$menus/Session[0001]/Session.QZD" ] ||
    { echo "the $1 run did not back up and restore:"; ls -R "$menus"; exit 1; }
}

# The same line in the sources: qzbuild refuses the method, naming the file and the line.
mkdir -p "$work/broken" && cp -r "$sample"/. "$work/broken/"
printf '$0:=$1*2\n$x:=((1+\n' >"$work/broken/methods/Double.txt"
if refused=$("$qzbuild" "$work/broken" "$work/broken.QZB" 2>&1); then echo "qzbuild took a line that does not parse"; exit 1; fi
grep -qF "methods/Double.txt:2: A parenthesis is not closed." <<<"$refused" || { echo "qzbuild said:"; echo "$refused"; exit 1; }

play_headless_and_x11
x11_was_played || exit 0
