#!/usr/bin/env bash
# Builds the data tools sample and plays the maintenance center by event scripts, headless and
# under X11 when a display is there (scripts/with-xvfb): opened by the start-up method on its
# records, and opened alone on the files by --maintenance.
#   datatools_center_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder datatools_center)
trap 'rm -rf "$work"' EXIT
# The application in a folder of its own: the restore page restores beside that folder.
app=$work/app
mkdir -p "$app"
"$qzbuild" "$sample" "$app/Stock.QZB" >/dev/null

# The kept data file's name holds the time of the rollback, the compact's folder its own.
output_filter='s/ [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}h[0-9]{2}m[0-9]{2}\./ DATE./;s/ [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}\./ DATE./'

run() {  # MODE FOLDER
  rm -rf "$app"/Center* "$app/Logs" "$app/Preferences" "$app"/Compact* "$app"/Repair* "$work"/*\[*
  # The backup page shows the time of the backup: those windows are not compared between the
  # displays, only the named snapshots below.
  play_events "$1" "$2-center" center.events "The archive was restored.
Records counted by the maintenance center: 3
The data were rolled back to just after operation 3. The previous data file is kept as $app/Center DATE.QZD.
The program quits now." "$app/Stock.QZB" "$app/Center.QZD"
  # The restore page's folder beside the application's, named after the archive, holds its data.
  restored=$(find "$work" -maxdepth 2 -path "$work/*\[*\]/Center.QZD" -print -quit)
  [ -n "$restored" ] || { echo "the restore page restored no data file beside the application's folder:"; ls -R "$work"; exit 1; }
  # Built again from the same sources, the structure is the one the data file was made with.
  "$qzbuild" "$sample" "$app/Stock.QZB" >/dev/null
  play_events "$1" "$2" maintenance.events "The data file was verified: nothing is damaged.
The file was compacted; the previous one is kept in $app/Compact DATE.
The file was repaired; the file it replaced is kept in $app/Repair DATE.
The data file was verified: nothing is damaged.
The program quits now." "$app/Stock.QZB" "$app/Center.QZD" --maintenance --page 7
  [ -n "$(ls -A "$app"/Compact* 2>/dev/null)" ] || { echo "the compact kept no copy of the data file:"; ls "$app"; exit 1; }
  # The tools close what they open: no write-ahead log or its index is left beside a data file.
  left=$(find "$app" -name '*-shm' -o -name '*-wal')
  [ -z "$left" ] || { echo "the maintenance run left behind:"; ls -l $left; exit 1; }
  play_events "$1" "$2" nodata.events "The data file was verified: nothing is damaged.
The program quits now." "$app/Stock.QZB" "" --maintenance --page 2
  play_events "$1" "$2" after.events "After the rollback: 4 items, item 4: 1, item 5: 0" "$app/Stock.QZB" "$app/Center.QZD"
  [ -f "$app/Center.journal" ] || { echo "the rolled-back data have no journal:"; ls "$app"; exit 1; }
  rm -f "$app/Center.journal"
  play_events "$1" "$2" nojournal.events "After the rollback: 4 items, item 4: 1, item 5: 0" "$app/Stock.QZB" "$app/Center.QZD"
  expect_snapshots "$2-center" information backup restore rolledback
  expect_snapshots "$2" rollback files analysis repair nojournal
}

# Without a screen and without a script nobody uses the center: it does not open, and says so.
rm -f "$app/Center.QZD"
quiet=$("$qzdeskrun" --headless --maintenance "$app/Stock.QZB" --data "$app/Center.QZD" 2>"$work/quiet.err") && {
  echo "the center opened with nobody at the screen:"; echo "$quiet"; cat "$work/quiet.err"; exit 1; }
grep -qx "qzdeskrun: the maintenance center could not be opened" "$work/quiet.err" || {
  echo "the center failed otherwise than by not opening:"; echo "$quiet"; cat "$work/quiet.err"; exit 1; }

# The structure built again with a field and an index more (qzbuild keeps the identities of what
# was there), on a data file written before: each tool takes the file up to the structure as an
# open does, and the file verifies clean after it. Once, in the headless test.
changed_structure() {
  local source=$work/changed-source changed=$work/changed tool
  rm -rf "$source" "$changed" && cp -r "$sample" "$source" && mkdir -p "$changed"
  "$qzbuild" "$source" "$changed/Stock.QZB" >/dev/null
  "$qzdeskrun" --headless "$changed/Stock.QZB" --data "$changed/Stock.QZD" >"$work/changed.out" 2>&1 ||
    { echo "the stock could not be stored:"; cat "$work/changed.out"; exit 1; }
  cp "$changed/Stock.QZD" "$work/written-before.QZD"
  sed -i 's|<field name="price" type="6"/>|&\n    <field name="note" type="10" limiting_length="40"/>|;s|</base>|  <index name="item_quantity"><field_ref name="quantity"><table_ref name="Item"/></field_ref></index>\n</base>|' \
    "$source/structure.xml"
  "$qzbuild" "$source" "$changed/Stock.QZB" >/dev/null
  for tool in verify compact repair; do
    rm -rf "$changed"/Compact* "$changed"/Repair* "$changed/Logs"
    cp "$work/written-before.QZD" "$changed/Stock.QZD"
    case $tool in
      verify) play_events headless changed nodata.events "The data file was verified: nothing is damaged.
The program quits now." "$changed/Stock.QZB" "$changed/Stock.QZD" --maintenance --page 2 ;;
      compact) play_events headless changed compactcheck.events "The file was compacted; the previous one is kept in $changed/Compact DATE.
The data file was verified: nothing is damaged.
The program quits now." "$changed/Stock.QZB" "$changed/Stock.QZD" --maintenance --page 4 ;;
      repair) play_events headless changed repaircheck.events "The file was repaired; the file it replaced is kept in $changed/Repair DATE.
The data file was verified: nothing is damaged.
The program quits now." "$changed/Stock.QZB" "$changed/Stock.QZD" --maintenance --page 8 ;;
    esac
    python3 -S - "$changed/Stock.QZD" "$tool" <<'CHECK'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
columns = [row[1] for row in db.execute("PRAGMA table_info(t1)")]
indexes = db.execute("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name GLOB 'ix_*'").fetchone()[0]
items = db.execute("SELECT count(*) FROM t1").fetchone()[0]
if "f4" not in columns or indexes != 2 or items != 600:
    sys.exit(f"after the {sys.argv[2]}: columns {columns}, {indexes} indexes, {items} items")
CHECK
  done
}
[ "${QZ_X11_TESTS:-0}" = 1 ] || changed_structure

play_headless_and_x11
x11_was_played || exit 0
for name in information backup restore rolledback; do
  cmp -s "$work/headless-center/$name.png" "$work/x11-center/$name.png" || { echo "$name.png differs between headless and X11"; exit 1; }
done
