#!/usr/bin/env bash
# The end user's form editor under an event script, headless and under X11 when a display is
# there: `Edit user form([Contact];"Entry")` opens the editor on the user's copy of Entry, fName is
# dragged, its page set-up turned to landscape, the copy saved from the toolbar and the window
# closed: OK is 1, the copy holds the move and the landscape page, the base form is as it was built. Over two windows of the process the editor is refused
# (-9754).
#   edit_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder userforms)
trap 'rm -rf "$work"' EXIT

# The stored form resources of the structure: "base" prints the digest of Entry's own 'FOQZ',
# "copy" that of the user copy its directory 'FOQU' names Entry.
entry_layout() {  # STRUCTURE base|copy
  python3 -S - "$1" "$2" <<'PY'
import hashlib, sqlite3, struct, sys
db = sqlite3.connect(sys.argv[1])
FOQZ, FOQU = 0x464F515A, 0x464F5155
base_id, base = db.execute("select id, data from resources where type = ? and name = 'Entry'", (FOQZ,)).fetchone()
if sys.argv[2] == "base":
    print(hashlib.md5(base).hexdigest())
    sys.exit(0)
row = db.execute("select data from resources where type = ? and id = ?", (FOQU, base_id)).fetchone()
if not row:
    sys.exit("no user form directory")
d = row[0]
version, count = struct.unpack_from("<ii", d)
at, copy = 8, None
for _ in range(count):
    rid, length = struct.unpack_from("<hH", d, at)
    name = d[at + 5:at + 5 + d[at + 4]].decode("mac_roman")
    at += 4 + length
    if name == "Entry":
        copy = rid
if copy is None:
    sys.exit("no user copy named Entry")
data = db.execute("select data from resources where type = ? and id = ?", (FOQZ, copy)).fetchone()[0]
if sys.argv[2] == "page":
    # The print record of the form record's chunk (after its version and its bag): the page's
    # rectangle (top, left, bottom, right) from byte 8, as "WIDTH HEIGHT".
    at = data.find(b"rofR")
    if at < 0:
        sys.exit("the copy has no form record")
    body = data[at + 8:]
    bag = struct.unpack_from("<i", body, 4)[0]
    top, left, bottom, right = struct.unpack_from("<hhhh", body, 8 + bag + 8)
    print(right - left, bottom - top)
    sys.exit(0)
print(hashlib.md5(data).hexdigest())
PY
}

run() {  # MODE FOLDER
  local structure="$work/$2.QZB" data="$work/$2.QZD"
  "$qzbuild" "$sample" "$structure" >/dev/null || { echo "qzbuild failed on the sample"; exit 1; }
  local base
  base=$(entry_layout "$structure" base) || { echo "the base form could not be read"; exit 1; }
  play_events "$1" "$2" edit.events 'Creating Compact again: error -9758
User forms of Entry: Compact Wide
After deleting Compact: 1 left, Wide
Deleting an unknown name: error -9757
12.5 EUR in EUR: 12.5
On event method: ""
Edit user form: OK 1
Edit user form over two windows: error -9754, OK 0' "$structure" "$data"
  expect_snapshots "$2" user-opened user-moved
  # fName's old place (clear of the knobs): the drag took it away.
  same_box "$2" user-opened user-moved 12 92 44 106 && { echo "the drag did not move fName"; exit 1; }
  [ "$base" = "$(entry_layout "$structure" base)" ] || { echo "the base form Entry was changed"; exit 1; }
  local copy
  copy=$(entry_layout "$structure" copy) || { echo "the user copy could not be read"; exit 1; }
  [ "$copy" != "$base" ] || { echo "the user copy was not saved with the move"; exit 1; }
  # The page set-up turned the copy's pages to landscape.
  local page
  page=$(entry_layout "$structure" page) || { echo "the user copy's print record could not be read"; exit 1; }
  read -r width height <<<"$page"
  [ "$width" -gt "$height" ] || { echo "the user copy's page is not landscape: $page"; exit 1; }
}

play_headless_and_x11
