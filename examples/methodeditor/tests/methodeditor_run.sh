#!/usr/bin/env bash
# Builds the method editor sample and plays its event scripts in the design mode's method editor,
# headless and under X11 when a display is there (scripts/with-xvfb): a method and a form are made
# and opened again from the design menus; the method Greet is typed
# over with a completed variable, a name replaced everywhere, a block folded and a break point
# set, a macro, a copied text and a user clipboard put in from the toolbar's buttons, a folder
# of the explorer and the macros shown in the lists (a macro double-clicked there runs), and the
# text printed (a PDF in the documents folder); storing it runs a macro that marks
# the caret's line; the next run of the application says what was typed; reopened, it is printed
# again, exported as a text file and run from the toolbar (its break point stops it, closing the
# debug window runs on); opened again (the break point stops the start-up in the debug window,
# which runs on), the editor shows the fold and the break point. The design bar's File/Print
# prints the method editor in front, then the form editor in front.
#   methodeditor_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder methodeditor)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  # In the explorer, under the design menus: File/New/Method... refuses a taken name, makes a free
  # one and opens it, where a line is typed and stored; File/Open/Method... refuses an unknown name
  # and opens the new method again, as stored; the Window menu brings either of two editors open to
  # the front, minimizes one and shows it again. File/New/Form... makes a form of the table, and
  # File/Open/Form... opens it again by its name.
  local made="$work/$2.made"
  rm -rf "$made" && mkdir -p "$made"
  "$qzbuild" "$sample" "$made/Greetings.QZB" >/dev/null
  play_events "$1" "$2" newopen.events $'Not written yet
The name "Greet" cannot be given to a new method: another method has it, or it is not a method name.
Method Welcome Guest created
Method Welcome Guest stored
There is no method named "Nobody".
Method Greet unchanged
Method Welcome Guest unchanged
Form made: Form1
There is no form named "[Guest]Nothing".' "$made/Greetings.QZB" "$made/Greetings.QZD" --design
  expect_snapshots "$2" new-method new-typed new-reopened form-reopened
  # The line typed is the code of one method, kept beside the others.
  python3 -S - "$made/Greetings.QZB" <<'PY' || { echo "the $1 run stored no method with the line typed"; exit 1; }
import sqlite3, struct, sys
code = struct.unpack('>i', b'CCQz')[0]
rows = [d for t, d in sqlite3.connect(sys.argv[1]).execute('select type, data from resources') if t == code]
sys.exit(0 if len(rows) == 3 and len([d for d in rows if b'Welcome, guest' in d]) == 1 else 1)
PY
  rm -rf "$work/app" && mkdir -p "$work/app"
  "$qzbuild" "$sample" "$work/app/Greetings.QZB" >/dev/null
  # The explorer's folder Greetings holding Greet, stored as the explorer stores its groups (a
  # '#GRP' of the group's number: the mark 251, 0, the method's kind 2 and number 1, the end).
  python3 -S - "$work/app/Greetings.QZB" <<'PY'
import sqlite3, struct, sys
structure = sqlite3.connect(sys.argv[1])
members = struct.pack('=HHiii', 251, 0, 2, 1, -1)
structure.execute('insert into resources(type, id, name, stamp, data) values (?, 1, ?, 1, ?)',
                  (struct.unpack('>i', b'#GRP')[0], 'Greetings', members))
structure.commit()
PY
  mkdir -p "$work/app/Macros v2" && cp "$sample/macros.xml" "$work/app/Macros v2/Sample.xml"
  rm -rf "$work/$2.docs" && use_documents_folder "$work/$2.config" "$work/$2.docs"
  play_events "$1" "$2" methodeditor.events $'Not written yet\nMethod Greet stored' \
    "$work/app/Greetings.QZB" "$work/app/Greetings.QZD" --design --method-editor Greet
  expect_snapshots "$2" opened tips typed replaced folded commented menu-commented bar-commented macro-tip macro macro-method lists toolbar inserted
  # The first list shows the table's fields, a field's icon first; reopened, all tables again.
  has_pixel "$2" lists 4 262 20 278 'b > 150 and r < 120' || { echo "the $1 run: no field in the table's list"; exit 1; }
  # Printed as typed, under a header naming the method.
  local printed="$work/$2.docs/Greet.pdf"
  [ -s "$printed" ] || { echo "the $1 run printed nothing:"; ls -la "$work/$2.docs"; exit 1; }
  pdfinfo "$printed" | grep -Eq '^Pages: +1$' || { echo "the $1 print is not one page:"; pdfinfo "$printed"; exit 1; }
  local paper
  paper=$(pdftotext -layout "$printed" -)
  for want in Greet 'Alert("Hello, "+$guest)' 'End if' 'characters, counted by Macro_Call' '// Uses:Abort' \
    '// Toolbar:// Written in Greet with the method editor' '// Clip:editor' '// User:editor// Written in Greet'; do
    grep -qF "$want" <<<"$paper" || { echo "the $1 print lacks $want:"; echo "$paper"; exit 1; }
  done
  # The stored method runs as typed.
  local said
  # Headless, where its alert prints and nobody has to answer it.
  said=$("$qzdeskrun" --display=headless "$work/app/Greetings.QZB" --data "$work/app/Greetings.QZD" 2>"$work/$2.err")
  [ "$said" = "Hello, Grace" ] || { echo "the $1 run after editing said:"; echo "$said"; cat "$work/$2.err"; exit 1; }
  play_events "$1" "$2" reopen.events $'Hello, Grace\nHello, Grace\nMethod Greet unchanged' \
    "$work/app/Greetings.QZB" "$work/app/Greetings.QZD" --design --method-editor Greet
  expect_snapshots "$2" reopened unfolded
  has_pixel "$2" reopened 4 262 20 278 'b > 150 and r < 120' && { echo "the $1 run: the table's list came back"; exit 1; }
  paper=$(pdftotext -layout "$work/$2.docs/Greet 2.pdf" -)
  grep -qF '// Uses:Abort // checked' <<<"$paper" || { echo "the $1 reopened print:"; echo "$paper"; exit 1; }
  # The text file holds the method as stored, a line of it a line.
  local exported="$work/app/Greet.txt"
  [ "$(sed -n 4p "$exported")" = 'Alert("Hello, "+$guest)' ] && grep -qF '// checked' "$exported" ||
    { echo "the $1 run exported:"; cat "$exported"; exit 1; }
  # The design bar's File/Print prints the editor in front: the method's text, then a new form's
  # sheets, each to the documents folder.
  local printing="$work/$2.printing"
  rm -rf "$printing" && mkdir -p "$printing"
  "$qzbuild" "$sample" "$printing/Greetings.QZB" >/dev/null
  use_documents_folder "$printing/config" "$printing/docs"
  play_events "$1" "$2" print.events $'Not written yet
Method Greet unchanged
Form [Guest]Form1 printed on 2 sheets
Form made: Form1' "$printing/Greetings.QZB" "$printing/Greetings.QZD" --design
  paper=$(pdftotext -layout "$printing/docs/Greet.pdf" -)
  for want in Greet '// Rewritten in the method editor.' 'Alert("Not written yet")'; do
    grep -qF "$want" <<<"$paper" || { echo "the $1 print from the design bar lacks $want:"; echo "$paper"; exit 1; }
  done
  paper=$(pdftotext "$printing/docs/Form_ [Guest]Form1.pdf" -)
  grep -qF '[Guest]name' <<<"$paper" || { echo "the $1 form printed from the design bar:"; echo "$paper"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
