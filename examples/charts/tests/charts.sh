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
QZ_PRINT_TO_FILE="$PWD/charts.pdf" "$qzdeskrun" Charts.QZB
status=0
if head -c 5 charts.pdf | grep -q '%PDF-'; then echo "printed to PDF"; else echo "no PDF printed"; status=1; fi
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
