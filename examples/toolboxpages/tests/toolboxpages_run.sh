#!/usr/bin/env bash
# Builds the sample and edits it on the pages of the design mode's toolbox with an event script
# each, headless, and under X11 when a display is there (scripts/with-xvfb): users (a password
# set, kept as a digest only), groups and their members, choice lists and their items, tips,
# style sheets, filters and menu bars, each added, changed and deleted. The application then runs
# on what was stored and says what it reads; the tip shows over its button and the filter keeps
# the digits typed into its entry.
#   toolboxpages_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder toolboxpages)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/built"
sample_build "$work/built/Pages.QZB"

fresh() {  # FOLDER
  rm -rf "$work/$1.app" && cp -r "$work/built" "$work/$1.app"
}

# The application run on what the design run in FOLDER stored says EXPECTED; no password typed
# there is kept as it was typed (the structure holds only what its methods say).
application() {  # FOLDER EXPECTED PASSWORD...
  local folder=$1 expected=$2 said password
  shift 2
  said=$("$qzdeskrun" --display=headless "$work/$folder.app/Pages.QZB" --data "$work/$folder.app/Pages.QZD" 2>"$work/$folder.err") ||
    { echo "the application did not run on what the design run of $folder stored:"; cat "$work/$folder.err"; exit 1; }
  [ "$said" = "$expected" ] || { echo "after the design run of $folder the application said:"; diff <(echo "$expected") <(echo "$said"); exit 1; }
  for password in "$@"; do
    [ "$(grep -rla -- "$password" "$work/$folder.app")" = "$(grep -la -- "$password" "$work/built/Pages.QZB" | sed "s|/built/|/$folder.app/|")" ] ||
      { echo "the design run of $folder kept the password $password as typed"; exit 1; }
  done
}

before='Users: Designer Administrator Ada (Sales) Bruno
Groups: Sales Support
Current user: Designer
The password s3cret opens:
Choice lists: Cities = Paris Oslo; Colours = Red Green Blue (Green: 2 items);
Style sheets: __automatic__ (Segoe UI 12, style 0) default (Segoe UI 12, style 0)
Code typed: []
Menus: File = New note (Report) [N] (- Quit [Q]; Notes = Count (Report);'

# The design run of EVENTS on a fresh copy of the built sample, its snapshots taken.
edit() {  # MODE FOLDER EVENTS SNAPSHOT...
  local mode=$1 folder=$2 events=$3
  shift 3
  fresh "$folder"
  play_events "$mode" "$folder" "$events" "$before" "$work/$folder.app/Pages.QZB" "$work/$folder.app/Pages.QZD" --design
  expect_snapshots "$folder" "$@"
}

run() {  # MODE FOLDER
  edit "$1" "$2" users.events users-listed users-added users-joined users-left users-renamed users-deleted
  application "$2" 'Users: Designer Administrator Bruno K Chloe (Sales)
Groups: Sales Support
Current user: Designer
The password s3cret opens: Chloe
Choice lists: Cities = Paris Oslo; Colours = Red Green Blue (Green: 2 items);
Style sheets: __automatic__ (Segoe UI 12, style 0) default (Segoe UI 12, style 0)
Code typed: []
Menus: File = New note (Report) [N] (- Quit [Q]; Notes = Count (Report);' s3cret Tr0mbone

  edit "$1" "$2" groups.events groups-listed groups-members groups-removed groups-deleted
  application "$2" 'Users: Designer Administrator Ada Bruno (Managers)
Groups: Help desk Managers
Current user: Designer
The password s3cret opens:
Choice lists: Cities = Paris Oslo; Colours = Red Green Blue (Green: 2 items);
Style sheets: __automatic__ (Segoe UI 12, style 0) default (Segoe UI 12, style 0)
Code typed: []
Menus: File = New note (Report) [N] (- Quit [Q]; Notes = Count (Report);'

  edit "$1" "$2" lists.events lists-listed lists-colours lists-moved lists-removed lists-refused lists-deleted
  application "$2" 'Users: Designer Administrator Ada (Sales) Bruno
Groups: Sales Support
Current user: Designer
The password s3cret opens:
Choice lists: Towns = Paris Oslo; Colours = Blue Crimson Green (Green: 2 items); Sizes = Small;
Style sheets: __automatic__ (Segoe UI 12, style 0) default (Segoe UI 12, style 0)
Code typed: []
Menus: File = New note (Report) [N] (- Quit [Q]; Notes = Count (Report);'

  edit "$1" "$2" tips.events tips-listed tips-made tips-deleted
  # The tip kept shows over its button; the one deleted is gone from the structure: one 18-byte
  # entry of 'LiHe' 0 names tip 1, and no 'HEQZ' 2 holds a text.
  play_events "$1" "$2" tipsread.events "$before" "$work/$2.app/Pages.QZB" "$work/$2.app/Pages.QZD"
  expect_snapshots "$2" tips-shown
  python3 -S - "$work/$2.app/Pages.QZB" <<'PY'
import sqlite3, struct, sys
rows = dict(((t, i), d) for t, i, d in sqlite3.connect(sys.argv[1]).execute("select type, id, data from resources"))
code = lambda s: struct.unpack(">I", s.encode())[0]
names = rows.get((code("LiHe"), 0))
if names is None or len(names) != 18 or names[1:1 + names[0]] != b"Store" or struct.unpack("=h", names[16:18])[0] != 1:
    sys.exit("the tips' name table is %r" % (names,))
if rows.get((code("HEQZ"), 1)) != bytes([15]) + b"Stores the note" or (code("HEQZ"), 2) in rows:
    sys.exit("the tips' texts are %r" % {i: d for (t, i), d in rows.items() if t == code("HEQZ")})
PY

  edit "$1" "$2" styles.events styles-listed styles-saved styles-added styles-deleted
  application "$2" "${before%%$'\n'Code typed:*} Heading (DejaVu Serif 18, style 1)
Code typed: []
Menus: File = New note (Report) [N] (- Quit [Q]; Notes = Count (Report);"

  # The filter saved is the one the entry types through.
  edit "$1" "$2" filters.events filters-listed filters-saved filters-duplicated filters-deleted
  play_events "$1" "$2" typed.events "${before%%Code typed:*}Code typed: [123]${before##*Code typed: []}" "$work/$2.app/Pages.QZB" "$work/$2.app/Pages.QZD"
  expect_snapshots "$2" code-typed

  edit "$1" "$2" menus.events menus-listed menus-items menus-added menus-bar menus-deleted
  application "$2" "${before%%$'\n'Menus:*}
Menus: File = (- Quit [Q]; Notes = Tally (Report) [T] Export (Report) [E]; Help = About (Report) [H];"
  # The bar added and deleted again was never stored: the structure keeps bar 1 alone.
  python3 -S - "$work/$2.app/Pages.QZB" <<'PY'
import sqlite3, struct, sys
code = struct.unpack(">I", b"BAQZ")[0]
bars = sorted(i for t, i in sqlite3.connect(sys.argv[1]).execute("select type, id from resources") if t == code)
if bars != [1]:
    sys.exit("the menu bars stored are %r" % bars)
PY

}

play_headless_and_x11
