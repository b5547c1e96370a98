#!/usr/bin/env bash
# Builds the import/export sample, runs it (every format out and back in, compared field by
# field, and over ODBC into an SQLite source), then has outside programs read the files it wrote.
#   importexport_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/importexport-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/People.QZB" >/dev/null
# The ODBC source "people": an SQLite file whose table has a column for each field of [Person].
use_sqlite_odbc "$work" "$work/odbc.ini"
printf '[people]\nDriver=QzSQLite3\nDatabase=%s\n' "$work/people.db" >"$work/odbc.ini"
python3 -S -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute(
    "CREATE TABLE people (name TEXT, age INTEGER, score REAL, born DATE, member BOOLEAN)")' "$work/people.db"
"$qzdeskrun" "$work/People.QZB" --data "$work/People.QZD" >"$work/run.out" 2>"$work/run.err" ||
  { echo "the run failed:"; cat "$work/run.err"; exit 1; }
cat "$work/run.out"
/usr/bin/python3 "$sample/tests/check_files.py" "$work"
# What the ODBC run left in the source, read by sqlite3.
python3 -S -c 'import sqlite3, sys; print("sqlite3:", sqlite3.connect(sys.argv[1]).execute(
    "SELECT count(*), hex(max(CASE WHEN age = 99 THEN name END)), min(born) FROM people").fetchone())' "$work/people.db"
