#!/usr/bin/env bash
# Builds the plug-in help sample and plays its event script headless, and under X11 when a
# display is there (scripts/with-xvfb): the Help menu of the application's bar offers the help
# page of the test plug-in's bundle, which goes to the desktop's opener (here one that notes it).
#   help_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pluginshelp)
trap 'rm -rf "$work"' EXIT
plugins="$(cd "$(dirname "$qzbuild")/.." && pwd)/testplugins"
export QZ_PLUGIN_FOLDERS="$plugins/main"
sample_build "$work/Help.QZB"
# The desktop's opener, found first on the path: it notes what it was asked to open.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" > "$HELP_OPENED.part" && mv "$HELP_OPENED.part" "$HELP_OPENED"\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
guide="$plugins/main/QzTest.bundle/Contents/Resources/QzTest Guide.html"

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Help.QZD"*
  export HELP_OPENED="$work/$2.opened"
  rm -f "$HELP_OPENED"
  sed -e "s|\${HELP_OPENED}|$HELP_OPENED|" "$sample/tests/help.events" >"$work/$2.events"
  "$qzdeskrun" "--display=$1" --events "$work/$2.events" --snapshots "$work/$2" "$work/Help.QZB" \
    --data "$work/Help.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  [ "$(cat "$HELP_OPENED")" = "$guide" ] || { echo "the $1 run opened \"$(cat "$HELP_OPENED")\":"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
}

play_headless_and_x11
