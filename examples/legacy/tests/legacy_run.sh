#!/usr/bin/env bash
# Builds the legacy sample and plays its event script as a user would, headless and under X11
# when a display is there: the legacy sampler plug-in's areas (built in the tree, found through
# QZ_PLUGIN_FOLDERS) draw its "looks" page (the control parts in every look) and its "painters"
# page, which must match their goldens; a click prints it,
# two pages, to printed/painters.pdf (pdfinfo, pdftotext); a second click, with a folder that is
# not there, is reported by an alert naming the folder, and the run goes on.
#   legacy_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder legacy)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Legacy.QZB"
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || { echo "pdfinfo and pdftotext (poppler-utils) are needed"; exit 1; }
expected='printed printed/painters.pdf
The folder no such folder/below cannot be written: painters was not printed
done'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$work/Legacy.QZD"* "$work/printed"
  mkdir -p "$work/printed"
  (cd "$work" && "$qzdeskrun" "--display=$1" --events "$sample/tests/legacy.events" --snapshots "$work/$2" \
    "$work/Legacy.QZB" --data "$work/Legacy.QZD" >"$work/$2.out" 2>"$work/$2.err") ||
    { echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; cat "$work/$2.err"; exit 1
  fi
  expect_snapshots "$2" looks painters
  # Each area (10, 10 in the window) as its golden holds it; the looks within a tolerance.
  local name box extra
  for name in looks painters; do
    box=10,10,300,200 extra=
    [ "$name" = painters ] || box=10,10,640,380 extra="--tolerance 24"
    if [ -n "${QZ_WRITE_GOLDEN:-}" ]; then
      python3 -S "$sample/tests/compare_area.py" "$work/$2/$name.png" $box "$sample/tests/$name.png" --write
    fi
    # shellcheck disable=SC2086
    python3 -S "$sample/tests/compare_area.py" "$work/$2/$name.png" $box "$sample/tests/$name.png" $extra ||
      { [ -z "${QZ_KEEP_SNAPSHOTS:-}" ] || cp "$work/$2/$name.png" "$QZ_KEEP_SNAPSHOTS/$2-$name.png"; exit 1; }
  done
  local pdf="$work/printed/painters.pdf"
  [ -s "$pdf" ] || { echo "the $1 run printed no painters.pdf"; ls -la "$work/printed"; exit 1; }
  [ "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" = 2 ] || { echo "the $1 run printed $(pdfinfo "$pdf" | sed -n 's/^Pages: *//p') pages"; exit 1; }
  [ "$(pdftotext -f 1 -l 1 "$pdf" - | grep -c 'Legacy painters$')" = 1 ] || { echo "the $1 page 1 does not show its title"; pdftotext "$pdf" -; exit 1; }
  pdftotext -f 2 -l 2 "$pdf" - | grep -q 'Legacy painters, page 2' || { echo "the $1 page 2 does not show its title"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
