#!/usr/bin/env bash
# Builds the chart use sample and plays its event scripts as a user would, headless and under X11
# (scripts/with-xvfb), with the sanitizers in the suite's build:
# - keep.events: sketches kept in their record's picture field by the form's chart area when it
#   loses the focus: an emptied drawing is kept without asking; one too big for a picture asks
#   (ct_AutoSaveError) on the click that took the focus, and that click still counts; the data
#   alone is kept when chosen; a chart document whose XY graph has the three-dimensional layout
#   is refused with its text; so is a BLOB of noise loaded from its field.
# - cancel.events: a kept sketch modified, its chart deleted and the emptied drawing written into
#   the field as the area loses the focus, then cancelled: the record keeps its chart, in memory
#   as stored, and is not modified; a drawing too big for a picture cancelled with Escape is not
#   asked about.
# - session.events: the chart opened in a window of its own from the form's area hides the form
#   until it closes (a click there would have acted once it closed); the form then takes clicks.
# - session-end.events: a script ending while that window is open ends the run: the window closes
#   as nobody is left to close it, then the form, not accepted.
# - charts.events: an XY chart of five points x 5..9 by y 42..50, its axes from 0, every point
#   inside the plot (pixel probes at their centres); a PNG read from a file and a chart's own
#   picture as picture objects and as a picture chart's series pictures; a line whose middle
#   value is missing (its point on the axis's start); a hundred-series legend kept within its chart.
# - menus.events: the Graph menu of a selected column chart: Tips enabled and opening its dialog,
#   the first item changing the chart's type ("New Graph..." without a selection), Rebuild from
#   Source asking first; two quick clicks with a click on a button between them are no double
#   click, a double click opens the options; the keypad's + and - zoom (key names of the script),
#   and the mouse moved over a column (move) shows its tip; the graph creation and chart type
#   dialogs show their types' pictures whole and their labels on one line.
# - deeptype.events: the chart type dialog of a 3D column chart of one series names the 3D types;
#   the surface, which needs more series, is refused with its text and the chart keeps its type.
#   chartuse_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder chartuse)
trap 'rm -rf "$work"' EXIT
sample_build "$work/ChartUse.QZB"

keep_expected='emptied: accepted 1, notes 1, 0 objects kept
too big: accepted 1, notes 2, 0 objects kept
data only: accepted 1, notes 0, 3 objects kept
xy in the deep layout: 1004 The document is damaged: a graph'"'"'s record does not have its chart type'"'"'s layout. Saved again: 0
noise: 17 Not a chart document or a picture, or no such file format. 0 objects'

menus_expected='menus: accepted 1, notes 1'
deeptype_expected='The values do not hold categories x series values, or there are too few series.
deep type: accepted 1, type 100'
cancel_expected='cancelled: kept 1, accepted 0, 1 in memory, 1 stored, modified 0
too big, cancelled: accepted 0, 1 in memory'
session_expected='session: accepted 1, notes 1'
session_end_expected='session: accepted 0, notes 0'
charts_expected='xy 0 (x 0 to 10, y 0 to 50), leaf 0, box 0, series 1 0, series 2 0, line 0, many 0'

dark='r < 100 and g < 100 and b < 100'

run() {  # MODE FOLDER
  cp "$sample/../../fuzz/regressions/chart_document/xy-graph-in-the-deep-layout.QCT" "$work/xy-deep.QCT"
  rm -rf "$work/ChartUse.QZD"*
  # Documents the methods name alone are in the current folder.
  (cd "$work" && play_events "$1" "$2" keep.events "$keep_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  expect_snapshots "$2" emptied asked declined
  # Emptied: the area white where the chart stood.
  expect_pixels "$2" emptied 450,300=#FFFFFF
  printf charts >"$work/case.txt"
  rm -rf "$work/ChartUse.QZD"* "$work/Resources"
  cp -r "$sample/Resources" "$work/Resources"
  (cd "$work" && play_events "$1" "$2" charts.events "$charts_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  printf cancel >"$work/case.txt"
  rm -rf "$work/ChartUse.QZD"*
  (cd "$work" && play_events "$1" "$2" cancel.events "$cancel_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  # Cancelled with the area emptied: white where the chart stood.
  expect_pixels "$2" cancelling 450,300=#FFFFFF
  printf session >"$work/case.txt"
  rm -rf "$work/ChartUse.QZD"*
  (cd "$work" && play_events "$1" "$2" session.events "$session_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  expect_snapshots "$2" session
  rm -rf "$work/ChartUse.QZD"*
  (cd "$work" && play_events "$1" "$2" session-end.events "$session_end_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  printf menus >"$work/case.txt"
  rm -rf "$work/ChartUse.QZD"*
  (cd "$work" && play_events "$1" "$2" menus.events "$menus_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  printf deeptype >"$work/case.txt"
  rm -rf "$work/ChartUse.QZD"*
  (cd "$work" && play_events "$1" "$2" deeptype.events "$deeptype_expected" "$work/ChartUse.QZB" "$work/ChartUse.QZD")
  expect_snapshots "$2" deeptype deeprefused
  # The first button reads "3D column": its label runs on past where "Column" alone ends.
  has_pixel "$2" deeptype 124 14 138 24 "$dark" || { echo "the $1 run: the first type is not named 3D column"; exit 1; }
  rm -f "$work/case.txt"
  expect_snapshots "$2" unselected newgraph creation graphmenu tips charttype nodouble actual zoomedin zoomedout
  # The chart types' pictures show their whole graphs: the pie's slices, and no graph cut off at a
  # picture's bottom edge.
  has_pixel "$2" charttype 10 31 50 51 'r > 150 and g < 80 and b < 80' || { echo "the $1 run: no pie in its picture"; exit 1; }
  for top in 9 31 53 75 97 119 141; do
    has_pixel "$2" charttype 11 $((top + 18)) 49 $((top + 19)) "$dark" && { echo "the $1 run: the picture at $top is cut"; exit 1; }
  done
  # Its labels on one line: "3D column", "3D surface" and "3D triangle" end above their buttons'
  # bottom rows, "Style 1" and "Style 8" start below their top rows.
  for box in "318 32 397 50" "188 54 267 72" "318 54 397 72"; do
    read -r x0 y0 x1 y1 <<<"$box"
    has_pixel "$2" creation "$x0" $((y1 - 3)) "$x1" "$y1" "$dark" && { echo "the $1 run: a label at $x0,$y0 wraps"; exit 1; }
  done
  for box in "26 84 72 102" "481 84 527 102"; do
    read -r x0 y0 x1 y1 <<<"$box"
    has_pixel "$2" creation "$x0" "$y0" "$x1" $((y0 + 3)) "$dark" && { echo "the $1 run: a label at $x0,$y0 wraps"; exit 1; }
  done
  # Without a selection the Graph menu's items but the first are grey ("New Graph..."); with the
  # column chart selected they are black, Tips among them, and the first changes its type.
  has_pixel "$2" newgraph 15 133 120 147 'r < 100' && { echo "the $1 run: Tips enabled without a graph"; exit 1; }
  has_pixel "$2" graphmenu 15 133 120 147 'r < 100' || { echo "the $1 run: Tips grey with a column chart"; exit 1; }
  same_box "$2" newgraph graphmenu 0 0 170 19 && { echo "the $1 run: the first item reads the same"; exit 1; }
  # The keypad's plus with the command keys zooms the drawing in, its minus back to where it was.
  same_box "$2" actual zoomedin 10 55 610 410 && { echo "the $1 run: + did not zoom"; exit 1; }
  same_box "$2" actual zoomedout 10 55 610 410 || { echo "the $1 run: - did not zoom back"; exit 1; }
  # The XY chart's five points, each marker's centre in the series' red, the last one on the
  # plot's top edge, over its frame; the plot's left frame, white beyond its right one.
  expect_pixels "$2" charts 120,63=#D02020 134,54=#D02020 148,46=#D02020 163,38=#D02020 177,30=#D02020 \
    190,30=#000000 48,63=#000000 200,63=#FFFFFF
  # The leaf (the PNG, 24 x 16) and the blue box (the chart's own picture) as objects...
  expect_pixels "$2" charts 341,37=#00A000 404,39=#2040C0
  # ... and in the picture chart's columns: the leaf in the first series', the box in the second's.
  expect_pixels "$2" charts 364,260=#00A000 420,200=#00A000 390,230=#2040C0 446,200=#2040C0
  # The line of 20, a missing value and 30: its middle point on the value axis's start (0), its
  # marker about the category axis's line.
  expect_pixels "$2" charts 78,313=#D02020 142,374=#D02020 199,281=#D02020
  # The hundred-series legend cut at the chart's bottom edge, nothing of it below.
  expect_pixels "$2" charts 560,403=#FFFFFF 520,403=#FFFFFF
}

# A plug-in command given more parameters than it declares, or a literal of a kind it does not
# take, is refused by the build as a language command is; one that gets past the build (a
# formula run) stops on a runtime error naming the method and the line, the command not called.
mkdir -p "$work/calls/database-methods"
cp "$sample/structure.xml" "$work/calls/"
printf 'Declare longint($a)\nChartSetGraphType($a;1;2;4)\nChartSetGraphType($a;"abc";2)\nChartSetGraphType($a;1;2)\n' \
  >"$work/calls/database-methods/onStartup.txt"
if "$qzbuild" "$work/calls" "$work/Calls.QZB" >"$work/calls.out" 2>&1; then
  echo "the build took a plug-in call of too many parameters"; exit 1
fi
calls_expected='qzbuild: '"$work"'/calls/database-methods/onStartup.txt:2: "ChartSetGraphType" takes at most 3 parameters, not 4.
  ChartSetGraphType($a;1;2;4)
qzbuild: '"$work"'/calls/database-methods/onStartup.txt:3: "ChartSetGraphType" does not take a text as parameter 2.
  ChartSetGraphType($a;"abc";2)'
[ "$(grep -A1 '^qzbuild: .*onStartup.txt:[0-9]' "$work/calls.out")" = "$calls_expected" ] ||
  { echo "the build of the plug-in calls said:"; cat "$work/calls.out"; exit 1; }
rm -rf "$work/calls" "$work/calls.out"
printf toomany >"$work/case.txt"
if (cd "$work" && "$qzdeskrun" --display=headless "$work/ChartUse.QZB" --data "$work/ChartUse.QZD" >"$work/toomany.out" 2>&1); then
  echo "a plug-in call of too many parameters ran on"; cat "$work/toomany.out"; exit 1
fi
grep -q -x 'Runtime error in method "onStartup", line 25:' "$work/toomany.out" &&
  grep -q -x '  There are too many parameters.' "$work/toomany.out" && ! grep -q 'ran on' "$work/toomany.out" ||
  { echo "a plug-in call of too many parameters said:"; cat "$work/toomany.out"; exit 1; }
rm -rf "$work/case.txt" "$work/toomany.out" "$work/ChartUse.QZD"*
# A PNG file opened in an area is imported as a picture object; a field of a table that does
# not exist is refused with a text saying so.
printf openpng >"$work/case.txt"
cp "$sample/Resources/leaf.png" "$work/leaf.png"
(cd "$work" && "$qzdeskrun" --display=headless "$work/ChartUse.QZB" --data "$work/ChartUse.QZD" >"$work/openpng.out" 2>&1) ||
  { echo "the run opening a PNG failed:"; cat "$work/openpng.out"; exit 1; }
grep -q -x 'png: 0, 1 object' "$work/openpng.out" && grep -q -x 'no field: 4001 The table does not exist.' "$work/openpng.out" || { echo "opening a PNG said:"; cat "$work/openpng.out"; exit 1; }
rm -rf "$work/case.txt" "$work/openpng.out" "$work/leaf.png" "$work/ChartUse.QZD"*
# A script failing on a damaged data file while the runtime error dialog shows ends the run as
# a run without a person at it does: the dialog takes its default and the process unwinds.
head -c 8192 /dev/zero | tr '\0' 'Q' >"$work/Damaged.QZD"
status=0
(cd "$work" && "$qzdeskrun" --display=headless --events "$sample/tests/damaged.events" "$work/ChartUse.QZB" \
  --data "$work/Damaged.QZD" >"$work/damaged.out" 2>&1) || status=$?
if [ "$status" != 1 ] || ! grep -q 'damaged.events:4: the front window is "Runtime error", not "Sketch"' "$work/damaged.out" ||
  grep -q 'LeakSanitizer' "$work/damaged.out"; then
  echo "the run on a damaged data file ended with $status:"; cat "$work/damaged.out"; exit 1
fi
rm -rf "$work/Damaged.QZD"* "$work/damaged.out"

play_headless_and_x11
