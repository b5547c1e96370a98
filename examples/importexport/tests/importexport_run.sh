#!/usr/bin/env bash
# Builds the import/export sample, runs it (every format out and back in, compared field by
# field), then has outside programs read the files it wrote.
#   importexport_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/importexport-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/People.QZB" >/dev/null
"$qzdeskrun" "$work/People.QZB" --data "$work/People.QZD" >"$work/run.out" 2>"$work/run.err" ||
  { echo "the run failed:"; cat "$work/run.err"; exit 1; }
cat "$work/run.out"
/usr/bin/python3 "$sample/tests/check_files.py" "$work"
