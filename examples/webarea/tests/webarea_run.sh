#!/usr/bin/env bash
# Builds the webarea sample and plays its event scripts as a user would. Headless there is no
# browser engine: the web area answers as an engine not loaded and shows a no-entry sign. Under
# X11 (scripts/with-xvfb) the page of the application's Resources folder shows in the browser
# engine; its button calls a published project method and shows its answer, its call of a method
# not published is refused, and a URL out of the folder is refused, given by a link of the page
# or by a method. The page's own image and script load from the folder; a system file and a
# script climbing out of the folder do not.
#   webarea_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/webarea-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
sample_build "$work/WebArea.QZB"

run() {  # MODE EVENTS EXPECTED
  mkdir -p "$work/$1"
  rm -rf "$work/WebArea.QZD"* "$work/Resources"
  cp -r "$sample/Resources" "$work/Resources"
  cp "$sample/tests/outside.js" "$work/outside.js"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/$2" --snapshots "$work/$1" "$work/WebArea.QZB" \
    --data "$work/WebArea.QZD" >"$work/$1.out" 2>"$work/$1.err" || { echo "the $1 run failed:"; cat "$work/$1.err"; exit 1; }
  if [ "$(cat "$work/$1.out")" != "$3" ]; then
    echo "the $1 run printed:"; cat "$work/$1.out"; diff <(echo "$3") "$work/$1.out" || true; cat "$work/$1.err"; exit 1
  fi
  [ -s "$work/$1/loaded.png" ] || { echo "the $1 run wrote no loaded.png"; ls "$work/$1"; exit 1; }
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$1"; cp "$work/$1"/*.png "$QZ_KEEP_SNAPSHOTS/$1/"; fi
}

# No engine: nothing loads, no method runs, every web area command answers its neutral value.
run headless webarea_headless.events '
greeted=0 secret ran=0 progress= url=site/page.html
: 
answer=
sum= bad= loading=0
files=
note=
chosen= back=0 loads=0'
# The no-entry sign in the area's middle: its ring, inside it, its bar.
expect_pixels headless loaded 210,141=#C81E1E 210,147=#FFFFFF 210,155=#C81E1E
echo "headless run done"
[ "${QZ_X11_TESTS:-0}" = 1 ] || exit 0

run x11 webarea.events '47 49 error 403 The page is not in the area'"'"'s folder.; error 403 The page is not in the area'"'"'s folder.; 47 49 47 49 
greeted=1 secret ran=0 progress=100 url=site/page.html
Greeting: Hello page
Hello Ada, from the project / Refused: TypeError; posted: The method Secret is not published to this page.
Ask the project
Ask for the secret
A file outside
The next page
answer=Hello Ada, from the project / Refused: TypeError; posted: The method Secret is not published to this page.
sum=5 bad=Not a function name. loading=0
files=outside script refused, own image loaded, own script loaded, system image refused, system script refused
note=Hello Ada, from the project / Refused: TypeError; posted: The method Secret is not published to this page.
chosen=site/page.html back=0 loads=3'
echo "x11 run done"
