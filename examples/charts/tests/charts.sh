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
for name in column pie xy deep polar drawing bars area line slices below many unicode pictures grids; do
  "$ops" "$name.pict" > "$name.ops"
  if [ "$QZ_UPDATE_GOLDENS" = 1 ]; then
    cp "$name.png" "$name.ops" "$src/tests/"
  fi
  "$compare" "$name.png" "$src/tests/$name.png" || status=1
  if diff -u "$src/tests/$name.ops" "$name.ops"; then
    echo "$name: drawing operations match"
  else
    status=1
  fi
done
[ $status -eq 0 ] && echo "charts checked"
exit $status
