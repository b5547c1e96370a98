#!/usr/bin/env bash
# Builds the form editor's sample, damages the stored layout of its Detail form and draws the
# forms with qzbuild --form-pictures: the damaged form is named on standard error and the status
# is 1, while the Input form is still drawn as its golden.
#   formdesign_damaged.sh QZBUILD TOOLS_TESTS SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 tests=$2 sample=$3
work=$(mktemp -d /tmp/formdesign-damaged-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/FormDesign.QZB" >/dev/null
mkdir -p "$work/home"
HOME="$work/home" QZ_INI="$work/no-such-QZ.INI" QZ_DAMAGED_STRUCTURE="$work/FormDesign.QZB" \
  "$tests" --gtest_filter=FormPicturesOfADamagedStructure.TheDetailFormIsDamaged >"$work/damage.log" 2>&1 ||
  { echo "the form could not be damaged:"; cat "$work/damage.log"; exit 1; }
status=0
"$qzbuild" --form-pictures "$work/FormDesign.QZB" "$work/pictures" 2>"$work/errors.txt" || status=$?
[ "$status" = 1 ] || { echo "qzbuild answered $status, not 1"; cat "$work/errors.txt"; exit 1; }
grep -q '"Detail"' "$work/errors.txt" || { echo "the damaged form is not named:"; cat "$work/errors.txt"; exit 1; }
[ "$(grep -c . "$work/errors.txt")" = 1 ] || { echo "more than the damaged form reported:"; cat "$work/errors.txt"; exit 1; }
[ ! -e "$work/pictures/Customers.Detail.png" ] || { echo "a picture of the damaged form"; exit 1; }
[ -s "$work/pictures/Customers.Input.png" ] || { echo "no Customers.Input.png"; ls "$work/pictures"; exit 1; }
like_golden "$work/pictures/Customers.Input.png" "$sample/tests/Input.png" 40 200
echo "damaged form named: $(cat "$work/errors.txt")"
