#!/usr/bin/env bash
# Builds the pluginarea sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the area of a test plug-in (built in the tree,
# found through QZ_PLUGIN_FOLDERS) drawn by the plug-in and clicked; then a chart area of the chart
# plug-in, a chart built in it by the form's method, drawn on the form, the tip of the column the
# mouse rests on shown and the chart's point method told of that column, the chart dragged; then the chart area in
# a window of its own, closed by its close box. Both runs print the same
# and take the same snapshots.
#   pluginarea_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pluginarea)
trap 'rm -rf "$work"' EXIT
sample_build "$work/PluginArea.QZB"
expected='19:101 reference=101
chart 1 error 0 point 3/2 
external 1 none 0'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$work/PluginArea.QZD"*
  "$qzdeskrun" "--display=$1" --events "$sample/tests/pluginarea.events" --snapshots "$work/$2" "$work/PluginArea.QZB" \
    --data "$work/PluginArea.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in drawn clicked chart moved external; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The plug-in's square: red before the click, green after; the area around it untouched.
  expect_pixels "$2" drawn 25,25=#C00000 50,50=#FFFFFF
  expect_pixels "$2" clicked 25,25=#00C000
  # The chart's columns on the form: Q3 of North red, of South blue; white around the area.
  expect_pixels "$2" chart 220,250=#D02020 255,250=#2040C0 5,5=#FFFFFF
  expect_pixels "$2" moved 240,260=#D02020 275,260=#2040C0 25,25=#FFFFFF
  # The external window is the area alone, the empty chart drawn over white.
  expect_pixels "$2" external 150,100=#FFFFFF 5,5=#FFFFFF
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
