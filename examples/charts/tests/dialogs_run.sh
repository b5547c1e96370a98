#!/usr/bin/env bash
# Builds the chart dialogs sample and plays its event script as a user would, headless and under
# X11 (scripts/with-xvfb): the buttons of its form open the chart plug-in's option dialogs as the
# program's forms (the 3D column options, the legend, the value axis), the values changed are
# validated and the charts redrawn; a cancelled dialog changes nothing; Save As through the
# plug-in's File menu takes a name in the file dialog and writes a chart document that opens again
# as it was shown; the flat chart turned into a picture chart takes its own options form; a graph
# of the records is made in the creation dialog, its fields double-clicked and dragged onto its
# slots; a drag over the preferences' page preview sizes the flat chart's drawing in whole pages.
#   dialogs_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder chartdialogs)
trap 'rm -rf "$work"' EXIT
# The application in a folder of its own: the file dialog lists it, the same in both runs.
app="$work/app"
mkdir -p "$app"
"$qzbuild" "$sample/dialogs" "$app/ChartDialogs.QZB" >/dev/null
expected='charts 1 1 options 0 series 40% legend 0 place 8 legend 0 place 8 axis 0 minimum 10 (auto 0) saved 0 pictures 0 across 2 align 0 created 0: 2 objects, type 5 pages 0 1728 x 1512 | reopened 0: 1 graph, legend place 8, minimum 10 (auto 0), same as shown 1'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$app/ChartDialogs.QZD"* "$app/Sales.QCT"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/dialogs.events" --snapshots "$work/$2" "$app/ChartDialogs.QZB" \
    --data "$app/ChartDialogs.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in charts options legend axis cancelled pictures created; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # Each validated dialog redrew its chart; the cancelled one left the form as it was.
  for pair in charts:options options:legend cancelled:axis axis:pictures pictures:created; do
    if cmp -s "$work/$2/${pair%%:*}.png" "$work/$2/${pair##*:}.png"; then
      echo "the $1 run: ${pair##*:}.png shows no change"; exit 1
    fi
  done
  cmp -s "$work/$2/legend.png" "$work/$2/cancelled.png" || { echo "the $1 run: the cancelled dialog changed the form"; exit 1; }
  [ -s "$app/Sales.QCT" ] || { echo "the $1 run wrote no Sales.QCT"; exit 1; }
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11
x11_was_played || exit 0
