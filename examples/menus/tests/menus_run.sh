#!/usr/bin/env bash
# Builds the menus sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): its start-up installs the bar, the items chosen run
# their methods, Quit quits. The bars written back by qzbuild --write-menus are the sources again.
#   menus_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder menus)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Menus.QZB"
"$qzbuild" --write-menus "$work/Menus.QZB" "$work/src"
python3 -S - "$sample/menus/Main.json" "$work/src/menus/Main.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
if a != b:
    print("the bar written back differs:", json.dumps(b, indent=1)); sys.exit(1)
PY
expected="Menus before: 3, last choice 0
Tools holds 5 items; the last is Not now
Hello from the menu bar.
Hello from the menu bar.
Hello from the menu bar.
3 visit(s); menu 2 item 1, parameter visits
In process M_1 of kind 2, with 64 MiB of stack
Chose deep in a submenu of menu 2
Green runs its own method.
Size 3, colour g
Note: from the clipboard; the form heard 2 choice(s) [hello][]
Jot: jotted; the form heard 4 choice(s) [][][visits][deep]
Goodbye."

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Menus.QZD"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/shop.events" --snapshots "$work/$2" "$work/Menus.QZB" \
    --data "$work/Menus.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; exit 1
  fi
  for name in bar Menus File Tools More note jot; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0
