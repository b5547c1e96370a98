#!/usr/bin/env bash
# Builds the Unicode plug-in sample and plays its event script headless, and under X11 when a
# display is there (scripts/with-xvfb): the start-up method calls the Unicode test plug-in, whose
# answers the alerts show; pure blue is typed into the colour picker.
#   unicode_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pluginsunicode)
trap 'rm -rf "$work"' EXIT
export QZ_PLUGIN_FOLDERS="$(cd "$(dirname "$qzbuild")/.." && pwd)/testplugins/unicode"
# The picture file the plug-in writes goes to a temporary folder of this run.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
sample_build "$work/Unicode.QZB"
# The localized texts are read from the Resources folder beside the structure.
cp -r "$sample/Resources" "$work/"

expected=(
  "Localized: Grüße from the host (0), missing: no_such_text (-3)"
  "Picture: 3 x 2, flattened: 1, saved: 0, on disk: 1"
  "Scrap: 1"
  "Scrap picture: 0, 3 x 2, from the clipboard: 3 x 2"
  "Colour: confirmed 1, 16711680"
  "Dialog: Grüße, dialog"
  "Resource files: Localized.rsrc, QzUni.rsrc"
)

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Unicode.QZD"* "$TMPDIR/qzuni-sample.png"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/unicode.events" --snapshots "$work/$2" "$work/Unicode.QZB" \
    --data "$work/Unicode.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  local line
  for line in "${expected[@]}"; do
    grep -qxF "$line" "$work/$2.out" || { echo "the $1 run lacks \"$line\":"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  done
  [ "$(head -c 4 "$TMPDIR/qzuni-sample.png" | tail -c 3)" = PNG ] || { echo "the $1 run wrote no PNG"; exit 1; }
  expect_snapshots "$2" picker
}

play_headless_and_x11
x11_was_played || exit 0
