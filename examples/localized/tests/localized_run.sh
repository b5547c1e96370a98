#!/bin/bash
# Builds the sample and runs it in French (Canada), then in English: the texts follow the system's
# language, French (France) standing in for French (Canada).
set -e
qzbuild=$1 qzdeskrun=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$source" "$work/Localized.QZB"
cp -r "$source/Resources" "$work/"
# The structure's legacy resource file beside it, holding string list 2.
python3 "$source/tests/make_rsr.py" "$work/Localized.RSR"
echo "== fr_CA"
LANG=fr_CA.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB"
echo "== en_US"
LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB"
echo "localized run done"
