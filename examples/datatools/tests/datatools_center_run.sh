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
The file was repaired; the damaged one is kept in $app/Repair DATE.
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

play_headless_and_x11
x11_was_played || exit 0
for name in information backup restore rolledback; do
  cmp -s "$work/headless-center/$name.png" "$work/x11-center/$name.png" || { echo "$name.png differs between headless and X11"; exit 1; }
done
