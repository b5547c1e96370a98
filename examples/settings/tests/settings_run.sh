#!/usr/bin/env bash
# Builds the settings sample and plays it as a user would, headless, and under X11 when a display
# is there (scripts/with-xvfb): a setting changed in the database settings dialog and validated
# is there when the database is opened again; one changed and cancelled is not.
#   settings_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/settings-run-XXXXXX)
trap 'rm -rf "$work"' EXIT

play() {  # MODE FOLDER EVENTS EXPECTED
  "$qzdeskrun" "--display=$1" --events "$sample/tests/$3.events" --snapshots "$work/$2" \
    "$work/$2/Settings.QZB" --data "$work/$2/Settings.QZD" >"$work/$2.$3.out" 2>"$work/$2.$3.err" ||
    { echo "the $1 run of $3 failed:"; cat "$work/$2.$3.out" "$work/$2.$3.err"; exit 1; }
  if [ "$(cat "$work/$2.$3.out")" != "$4" ]; then
    echo "the $1 run of $3 printed:"; cat "$work/$2.$3.out" "$work/$2.$3.err"; exit 1
  fi
}

# Whether the box X0,Y0 to X1,Y1 has the same pixels in two snapshots of a folder.
same_box() {  # FOLDER NAME1 NAME2 X0 Y0 X1 Y1
  python3 - "$work/$1/$2.png" "$work/$1/$3.png" "$4" "$5" "$6" "$7" "$(dirname "${BASH_SOURCE[0]}")/../../../scripts" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from png_pixels import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
x0, y0, x1, y1 = map(int, sys.argv[3:7])
cut = lambda img: [img[3][y][x0 * img[2]:x1 * img[2]] for y in range(y0, y1)]
sys.exit(0 if cut(a) == cut(b) else 1)
PY
}

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  "$qzbuild" "$sample" "$work/$2/Settings.QZB" >/dev/null
  play "$1" "$2" change "Validated: 1, then cancelled: 0"
  play "$1" "$2" reopen "Validated: 0, then cancelled: 0"
  for name in first reopened; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The validated check box shows its new state in the next run; the cancelled one its old state.
  same_box "$2" first reopened 135 106 152 126 && { echo "the $1 run lost the validated setting"; exit 1; }
  same_box "$2" first reopened 135 34 152 54 || { echo "the $1 run stored the cancelled setting"; exit 1; }
  return 0
}

play_headless_and_x11 || exit 0
