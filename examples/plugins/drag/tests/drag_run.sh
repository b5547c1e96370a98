#!/usr/bin/env bash
# Builds the plug-in drag sample and plays its event script as a user would, headless, and under
# X11 when a display is there (scripts/with-xvfb): the test plug-in's area in a form of one
# process drags a text it gives onto the field of another process's form, whose process takes it.
#   drag_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pluginsdrag)
trap 'rm -rf "$work"' EXIT
plugins="$(cd "$(dirname "$qzbuild")/.." && pwd)/testplugins"
export QZ_PLUGIN_FOLDERS="$plugins/main"
sample_build "$work/Drag.QZB"
expected_start='Taken: from area '
expected_end='; events: taker21@2 taker16@2 taker20@2 '

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Drag.QZD"*
  export QZ_TEST_PLUGIN_LOG="$work/$2.log"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/drag.events" --snapshots "$work/$2" "$work/Drag.QZB" \
    --data "$work/Drag.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  local out
  out=$(cat "$work/$2.out")
  if [[ "$out" != "$expected_start"* || "$out" != *"$expected_end" ]]; then
    echo "the $1 run printed:"; echo "$out"; exit 1
  fi
  # The click dragged nothing (error -1); the drag ran (error 0).
  grep -q 'QzTest out 180: .* error -1$' "$work/$2.log" || { echo "the $1 run's click started a drag:"; cat "$work/$2.log"; exit 1; }
  grep -q 'QzTest out 180: .* error 0$' "$work/$2.log" || { echo "the $1 run dragged nothing:"; cat "$work/$2.log"; exit 1; }
  # Control-B reached the area as the letter with the command and control bits (0x1100).
  grep -q 'QzTest area key 98 modifiers 4352$' "$work/$2.log" || { echo "the $1 run's area heard no command key:"; cat "$work/$2.log"; exit 1; }
  # The area's updates reach the plug-in as it is drawn.
  grep -q 'QzTest area [0-9]* update$' "$work/$2.log" || { echo "the $1 run never updated the area:"; cat "$work/$2.log"; exit 1; }
  [ -s "$work/$2/dropped.png" ] || { echo "the $1 run wrote no dropped.png"; ls "$work/$2"; exit 1; }
}

play_headless_and_x11
