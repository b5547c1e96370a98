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
python3 -S "$source/tests/make_rsr.py" "$work/Localized.RSR"
echo "== fr_CA"
LANG=fr_CA.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB"
echo "== en_US"
LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB"
# A resource file whose map gives two lists one block (a rewrite of one would overwrite the
# other) is refused, and so is the database, rather than run on it; the user reads why.
python3 -S "$source/tests/make_rsr.py" "$work/Localized.RSR" shared
if LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB" >"$work/damaged.log" 2>&1 ||
   ! grep -q 'could not be opened' "$work/damaged.log" ||
   ! grep -qx '  The resource map is damaged\.' "$work/damaged.log" || grep -q 'STR# ' "$work/damaged.log"; then
  cat "$work/damaged.log"
  echo "a damaged resource file was not refused with the reason"
  exit 1
fi
echo "localized run done"
