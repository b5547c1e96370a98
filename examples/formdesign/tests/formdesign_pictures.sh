#!/usr/bin/env bash
# Builds the form editor's sample and draws its forms as the editor shows them
# (qzbuild --form-pictures): the Input form matches its golden, objects stand where the form
# puts them, the graph shows its picture, every form has its picture.
#   formdesign_pictures.sh QZBUILD SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 sample=$2
work=$(mktemp -d /tmp/formdesign-pictures-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/FormDesign.QZB" >/dev/null
"$qzbuild" --form-pictures "$work/FormDesign.QZB" "$work/pictures"
for name in Customers.Input Customers.Detail; do
  [ -s "$work/pictures/$name.png" ] || { echo "no $name.png"; ls "$work/pictures"; exit 1; }
done
like_golden "$work/pictures/Customers.Input.png" "$sample/tests/Input.png" 40 200
# The rectangle's fill, the oval's, the picture's two colours, the background between.
expect_pixels pictures Customers.Input 50,25=#FFE0A0 55,65=#C0FFC0 15,265=#C82828 35,265=#2828C8 205,25=#DDDDDD
# The graph's picture (number 6001 of the form editor's pictures): an orange bar on white.
expect_pixels pictures Customers.Input 451,305=#DC783C 440,290=#FFFFFF
echo "form pictures done"
