#!/usr/bin/env bash
# Builds the webarea sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): a page of the application's Resources folder in a
# web area, whose button calls a published project method and shows its answer, whose call of a
# method not published is refused, and a URL out of the folder refused. Both runs print the same
# and take the same snapshots.
#   webarea_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/webarea-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/WebArea.QZB" >/dev/null
expected='47 49 error 403 The page is not in the area'"'"'s folder.; 
greeted=1 secret ran=0 progress=100 url=site/page.html
Greeting: Hello page
Refused: undefined not callable (property '"'"'Secret'"'"' of [object Object])
Ask the project
Ask for the secret
A file outside
sum=5 bad=Not a function name. loading=0'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$work/WebArea.QZD"* "$work/Resources"
  cp -r "$sample/Resources" "$work/Resources"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/webarea.events" --snapshots "$work/$2" "$work/WebArea.QZB" \
    --data "$work/WebArea.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  for name in loaded answered refused; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The page's first button, drawn as a button face in the area.
  expect_pixels "$2" answered 20,72=#E1E1E1 130,72=#E1E1E1 200,72=#FFFFFF
  if [ -n "${QZ_KEEP_SNAPSHOTS:-}" ]; then mkdir -p "$QZ_KEEP_SNAPSHOTS/$2"; cp "$work/$2"/*.png "$QZ_KEEP_SNAPSHOTS/$2/"; fi
}

play_headless_and_x11 || exit 0
