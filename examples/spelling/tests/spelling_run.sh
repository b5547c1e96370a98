#!/usr/bin/env bash
# Builds the spelling sample and plays its event script as a user would, headless and under X11
# (scripts/with-xvfb), with the same output and snapshots: a letter typed with two misspelled words,
# checked from the form's menu bar in the spell checker dialog (Hunspell's English dictionary), one
# word replaced by a word typed in, the other ignored.
#   spelling_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder spelling)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Letters.QZB"
expected='Letter: Good spelling of every wrod; OK=1'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Letters.QZD"*
  # The user dictionary goes to the run's own home: nothing learned outlives the run.
  HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" "$qzdeskrun" "--display=$1" \
    --events "$sample/tests/spelling.events" --snapshots "$work/$2" "$work/Letters.QZB" --data "$work/Letters.QZD" \
    >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in first second done; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The word shown changes from "speling" to "wrod", and is gone at the end; the two snapshots differ
  # there, and the end shows no word in its place.
  cmp -s "$work/$2/first.png" "$work/$2/second.png" && { echo "the second word did not show"; exit 1; }
  python3 -S - "$work/$2" "$(dirname "$0")/../../../scripts" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from png_pixels import read_png
def dark(name):
    width, height, channels, rows = read_png(sys.argv[1] + "/" + name + ".png")
    return sum(1 for y in range(32, 48) for x in range(12, 240)
               if max(rows[y][x * channels:x * channels + 3]) < 90)
if not dark("first") or not dark("second"):
    sys.exit("no misspelled word shown in the dialog")
if dark("done"):
    sys.exit("a word is still shown once the text is checked")
PY
}

play_headless_and_x11
x11_was_played || exit 0
