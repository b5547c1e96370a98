#!/usr/bin/env bash
# Builds the explorer sample and plays its event scripts in the design mode's explorer, headless
# and under X11 when a display is there (scripts/with-xvfb): pages are switched, a form put into
# the trash and back, the constants and commands listed, a comment typed for a method, a method
# renamed in place, every method offered as a Web Service in batch and a group made on the home
# page; opened again, the explorer shows the page it closed on, the group and the comment, and the
# structure holds them; the comment found by Find in Design opens the explorer on its method, and a
# double-click opens that method in its editor.
#   explorer_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder explorer)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample" "$work/$2.app/Catalog.QZB" >/dev/null
  # The page the explorer remembers is the user's: each run starts without one.
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Catalog.QZB"
  play_events "$1" "$2" explorer.events '' "$work/$2.app/Catalog.QZB" "$work/$2.app/Catalog.QZD" --design
  expect_snapshots "$2" forms form-trashed in-trash home constants commands renamed batch group comment trash-held trash
  # Held still, the trash button gives a long click, not a click: the methods page stays.
  same_box "$2" comment trash-held 133 13 547 297 || { echo "the $1 run took the held trash button for a click"; exit 1; }
  # The method the double-click opened is closed unchanged.
  play_events "$1" "$2" reopen.events 'Method Double unchanged' "$work/$2.app/Catalog.QZB" "$work/$2.app/Catalog.QZD" --design
  expect_snapshots "$2" reopened home-again comment-again comment-found comment-opened method-opened
  # The page it closed on, the group it made and the comment typed (the lists and the pane; the
  # buttons show where the clicks went).
  same_box "$2" trash reopened 133 13 547 297 || { echo "the $1 run did not open on the trash page again"; exit 1; }
  same_box "$2" group home-again 133 13 547 297 || { echo "the $1 run did not show its group again"; exit 1; }
  same_box "$2" comment comment-again 132 326 548 408 || { echo "the $1 run did not show the comment again"; exit 1; }
  # The comment found opens the explorer on its method's page, the method selected, its comment shown.
  # (The pane's buttons between them differ: the comment found switches the pane to its comment.)
  { same_box "$2" comment-again comment-opened 133 13 547 297 && same_box "$2" comment-again comment-opened 132 326 548 408; } ||
    { echo "the $1 run did not open the explorer on the method of the comment found"; exit 1; }
  # The structure keeps the comment (a 'HECO' blob of the method's 'CCHE'), the group's '#GRP'
  # data (the mark 251, no member, the end), the method's new name in the method list, and both
  # methods offered as Web Services.
  python3 -S - "$work/$2.app/Catalog.QZB" <<'PY' || { echo "the $1 run left the structure without its comment, group, new name or Web Services"; exit 1; }
import sqlite3, struct, sys
code = lambda t: struct.unpack('>i', t.encode())[0]
rows = sqlite3.connect(sys.argv[1]).execute('select type, name, data from resources').fetchall()
comment = any(t == code('CCHE') and d[:4] in (b'HECO', b'OCEH') for t, n, d in rows)
group = any(t == code('#GRP') and n == 'Group' and d == struct.pack('=HHi', 251, 0, -1) for t, n, d in rows)
methods = [d for t, n, d in rows if t == code('TPQZ')]
renamed = any(b'\x07Welcome' in d and b'\x05Greet' not in d for d in methods)
# Each method's record: its name first, the SOAP mark at byte 45.
soap = all(any(d.find(name) >= 0 and d[d.find(name) + 45] == 1 for d in methods) for name in (b'\x06Double', b'\x07Welcome'))
sys.exit(0 if comment and group and renamed and soap else 1)
PY
}

play_headless_and_x11
x11_was_played || exit 0
