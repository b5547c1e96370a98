#!/bin/sh
# Builds the charts sample, runs it with the chart plug-in in a configured plug-in folder, and
# compares what it wrote with the goldens: the PNGs within a tolerance (pinned fonts), the
# recorded drawing operations exactly. QZ_UPDATE_GOLDENS=1 rewrites the goldens.
#   charts.sh QZBUILD QZDESKRUN QZCHART_COMPARE QZCHART_OPS SOURCE_FOLDER
set -e
qzbuild=$1 qzdeskrun=$2 compare=$3 ops=$4 src=$5
rm -rf chartsample
mkdir chartsample
cd chartsample
"$qzbuild" "$src" Charts.QZB
# The page of figures the method opens.
cp "$src/tests/figures.QCT" .
# The documents folder is this one: the print job writes charts.pdf here.
XDG_DOCUMENTS_DIR="$PWD" "$qzdeskrun" Charts.QZB
status=0
pages=$(pdfinfo charts.pdf 2>/dev/null | sed -n 's/^Pages: *//p')
text=$(pdftotext -raw charts.pdf - 2>/dev/null || true)
if [ "$pages" = 2 ] && echo "$text" | grep -q "Tons" && echo "$text" | grep -q "Apples"; then
  echo "printed: 2 pages, the drawing's and the pie's"
else
  echo "charts.pdf has ${pages:-no} pages and the texts:"; echo "$text"; status=1
fi
if cmp -s xy.QCT xy-again.QCT; then echo "xy.QCT saved again byte for byte"; else echo "xy.QCT changed when saved again"; status=1; fi
# A chart's PNG within a tolerance and its drawing operations exactly against its goldens.
check_golden() {
  "$ops" "$1.pict" > "$1.ops"
  if [ "$QZ_UPDATE_GOLDENS" = 1 ]; then
    cp "$1.png" "$1.ops" "$src/tests/"
  fi
  "$compare" "$1.png" "$src/tests/$1.png" || status=1
  if diff -u "$src/tests/$1.ops" "$1.ops"; then
    echo "$1: drawing operations match"
  else
    status=1
  fi
}
for name in column pie xy deep polar drawing bars area line slices below many unicode pictures grids; do
  check_golden "$name"
done
# More flat charts with their options: what each step answered, their PNGs and operations.
expected2d="shares: labels 4 showing 4 as ##0.0, error 0
points: type 5, error 0
arrows: points 2, joined 2, error 0
titles: Tons at 4 standing 1, error 0
crowd: frequency -1, error 0
dates: 2020 to 2022 by 2 of unit 4, error 0
widths: frame 3, error 0
shares: written 0
points: written 0
arrows: written 0
titled: written 0
crowd: written 0
dates: written 0
widths: written 0"
if [ "$(cat charts2d.txt 2>/dev/null)" = "$expected2d" ]; then
  echo "flat charts: every option set and written"
else
  echo "charts2d.txt reads:"; cat charts2d.txt; status=1
fi
for name in shares points arrows titled crowd dates widths; do
  check_golden "$name"
done
# The page of figures: what each step answered, the page at 100 % as the plug-in wrote it, and
# its document drawn at 150 % as an area zoomed to 150 % shows it (texts break as at 100 %).
expectedFigures="figures: opened 0 with 9 objects, patterned 0, grouped 0 into 8 objects, written 0"
if [ "$(cat figures.txt 2>/dev/null)" = "$expectedFigures" ]; then
  echo "figures: opened, patterned, grouped and written"
else
  echo "figures.txt reads:"; cat figures.txt; status=1
fi
check_golden figures
if "$ops" --document figures-page.QCT 150 figures150.png > figures150.ops; then
  if [ "$QZ_UPDATE_GOLDENS" = 1 ]; then
    cp figures150.png figures150.ops "$src/tests/"
  fi
  "$compare" figures150.png "$src/tests/figures150.png" || status=1
  if diff -u "$src/tests/figures150.ops" figures150.ops; then
    echo "figures150: drawing operations match"
  else
    status=1
  fi
else
  echo "figures-page.QCT could not be drawn at 150 %"; status=1
fi
# The six 3D types: what each step answered, their PNGs and operations against the goldens, and
# their SVG (decoded by the drawing layer's librsvg codec) and PDF (rasterised at 72 dpi) against
# their PNG within a tolerance for antialiased edges and text (the value axis with the most
# labels, the spike chart's, differs in some 2,550 pixels of text edges).
expected3d="column3d: type 100, made 0, styled 0, written 0
line3d: type 101, made 0, styled 0, written 0
area3d: type 102, made 0, styled 0, written 0
surface3d: type 103, made 0, styled 0, written 0
triangle3d: type 104, made 0, styled 0, written 0
spike3d: type 105, made 0, styled 0, written 0
surface of one series: -32000, error 29"
if [ "$(cat charts3d.txt 2>/dev/null)" = "$expected3d" ]; then
  echo "3D charts: every type made, styled and written"
else
  echo "charts3d.txt reads:"; cat charts3d.txt; status=1
fi
qzpicture="$(dirname "$qzdeskrun")/qzpicture"
for name in column3d line3d area3d surface3d triangle3d spike3d; do
  check_golden "$name"
  if "$qzpicture" convert "$name.svg" "$name-svg.png" >/dev/null && "$compare" "$name-svg.png" "$name.png" 96 3000; then
    echo "$name: the SVG draws as the PNG"
  else
    status=1
  fi
  if pdftoppm -r 72 -png -singlefile "$name.pdf" "$name-pdf" && "$compare" "$name-pdf.png" "$name.png" 96 3000; then
    echo "$name: the PDF draws as the PNG"
  else
    status=1
  fi
done
# Under X11, on a server of its own: the drawing the plug-in copies is read by another program
# (xclip) as image/png, and a text that program puts on the clipboard pastes as a text object,
# an image as a picture object.
if command -v xclip >/dev/null 2>&1; then
  rm -rf clip && mkdir clip && "$qzbuild" "$src/clipboard" clip/Clip.QZB
  bash "$src/../../scripts/with-xvfb" sh "$src/tests/clipboard.sh" "$qzdeskrun" "$PWD/clip"
  case $? in
    0) echo "x11 clipboard: read and written by xclip" ;;
    77) echo "x11 clipboard: no X server to run" ;;
    *) echo "x11 clipboard: failed"; status=1 ;;
  esac
else
  echo "x11 clipboard: xclip is not installed"
fi
[ $status -eq 0 ] && echo "charts checked"
exit $status
