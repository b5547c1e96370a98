#!/usr/bin/env bash
# Builds the explorer sample and plays fields.events in the design mode, headless and under X11
# when a display is there (scripts/with-xvfb): a field of the explorer's tables page is dragged
# onto Person's Entry form in the form editor; after quit the stored form holds a field object of
# Person's "name" where it was dropped.
#   fields_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder explorer-fields)
trap 'rm -rf "$work"' EXIT

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" "$work/$2.forms" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample" "$work/$2.app/Catalog.QZB" >/dev/null
  # The page the explorer remembers is the user's: each run starts without one.
  rm -rf "${XDG_CONFIG_HOME:-$HOME/.config}/Qz/Catalog.QZB"
  play_events "$1" "$2" fields.events '' "$work/$2.app/Catalog.QZB" "$work/$2.app/Catalog.QZD" --design
  expect_snapshots "$2" fields-editor fields-selected fields-dropped
  # The form as its sources write it: the title it had, and the dropped field of Person's name,
  # its left edge at the drop point's 100 across (down, the editor places it at 200 or below).
  "$qzbuild" --write-forms "$work/$2.app/Catalog.QZB" "$work/$2.forms" >/dev/null
  python3 - "$work/$2.forms/tables/Person/forms/Entry.json" <<'PY' || { echo "the $1 run left Entry without the dropped field"; exit 1; }
import json, sys
objects = json.load(open(sys.argv[1]))["pages"][0]["objects"]
fields = [o for o in objects if o.get("class") == "field"]
ok = len(objects) == 2 and len(fields) == 1 and fields[0].get("field") == "name" and fields[0]["rect"][1] == 100 and fields[0]["rect"][0] >= 200
sys.exit(0 if ok else 1)
PY
}

play_headless_and_x11
