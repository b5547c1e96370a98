#!/usr/bin/env bash
# Builds the datasources sample and plays its event script as a user would, headless and under
# X11 (scripts/with-xvfb). Opened without a data file, the data file dialog asks; opening a file
# that is not there is refused in the dialog, creating one goes on. Then SQL login without a data source shows the ODBC Login dialog, which
# lists the data sources of odbc.ini files of this run only (the SQLite ODBC driver's "qzscratch"
# of the user's, "qznotes" of the system's); the script chooses the system one and OK connects
# through it, then cancels the second dialog.
#   datasources_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder datasources)
trap 'rm -rf "$work"' EXIT
use_sqlite_odbc "$work" "$work/user-odbc.ini" || exit 77
sample_build "$work/DataSources.QZB"
# A source of the user's own too, listed first and chosen at first.
printf '[qzscratch]\nDriver=QzSQLite3\nDatabase=%s\n' "$work/scratch.db" >"$ODBCINI"

run() {  # MODE
  mkdir -p "$work/$1"
  rm -f "$work/DataSources.QZD"* "$work/notes-$1.db"
  printf '[qznotes]\nDriver=QzSQLite3\nDatabase=%s\n' "$work/notes-$1.db" >"$work/odbc.ini"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/datasources.events" --snapshots "$work/$1" \
    "$work/DataSources.QZB" >"$work/$1.out" 2>"$work/$1.err" || { echo "the $1 run failed:"; cat "$work/$1.err"; exit 1; }
  [ -s "$work/DataSources.QZD" ] || { echo "the $1 run created no data file"; ls "$work"; exit 1; }
  local expected="Connected to qznotes: written through the chosen source.
Cancelled: OK=0, still on ;DBQZ_SQL_LOCAL;."
  if [ "$(cat "$work/$1.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$1.out"; cat "$work/$1.err"; exit 1
  fi
  for name in datafile nothingtoopen login chosen; do
    [ -s "$work/$1/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$1"; exit 1; }
  done
  # The source chosen shows in the system list's pop-up, the name typed in its field.
  has_pixel "$1" chosen 160 44 300 56 'r < 100 and g < 100 and b < 100' || { echo "the $1 run shows no source chosen"; exit 1; }
  has_pixel "$1" login 160 44 300 56 'r < 100 and g < 100 and b < 100' && { echo "the $1 run showed a system source before the choice"; exit 1; }
  # The refusal said why, where the question was: the message changed.
  cmp -s "$work/$1/datafile.png" "$work/$1/nothingtoopen.png" && { echo "the $1 run did not say why Open was refused"; exit 1; }
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$1"; cp "$work/$1"/*.png "$QZ_KEEP_SNAPSHOTS/$1/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
