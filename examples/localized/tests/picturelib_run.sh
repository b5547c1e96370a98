#!/usr/bin/env bash
# Builds the localized sample and runs it with the picture library editor, played by its event
# script headless, and under X11 when a display is there (scripts/with-xvfb): the structure's
# picture is listed and previewed, its properties dialog opened and cancelled, then the picture
# renamed there (the next start lists the new name), the editor closed.
#   picturelib_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder picturelib)
trap 'rm -rf "$work"' EXIT
sample_build "$work/built.QZB"
cp "$work/built.QZB" "$work/Localized.QZB"
cp -r "$sample/Resources" "$work/"

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  # Each run starts from the structure as built: the editor renames its picture.
  cp "$work/built.QZB" "$work/Localized.QZB"
  rm -f "$work/Localized.QZD"
  LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" "--display=$1" --picture-library \
    --events "$sample/tests/picturelib.events" --snapshots "$work/$2" "$work/Localized.QZB" \
    --data "$work/Localized.QZD" >"$work/$2.out" 2>"$work/$2.err" || {
    echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  grep -q "After the removal: 1 picture" "$work/$2.out" || { echo "the $1 run printed:"; cat "$work/$2.out"; exit 1; }
  for shot in picturelib newpicture renamed; do
    [ -s "$work/$2/$shot.png" ] || { echo "the $1 run wrote no $shot.png"; ls "$work/$2"; exit 1; }
  done
  # The rename was stored: the next start lists the picture under its new name.
  rm -f "$work/Localized.QZD"
  LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless "$work/Localized.QZB" --data "$work/Localized.QZD" \
    >"$work/$2.again" 2>&1 || { echo "the run after the $1 run failed:"; cat "$work/$2.again"; exit 1; }
  grep -q "1 picture, number 5 named Emblem$" "$work/$2.again" || {
    echo "after the $1 run the library lists:"; cat "$work/$2.again"; exit 1; }
}

# Headless without a script nobody answers: the editor closes at once and the run ends.
rm -f "$work/Localized.QZD"
LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES= "$qzdeskrun" --headless --picture-library "$work/Localized.QZB" \
  --data "$work/Localized.QZD" >"$work/quiet.out" 2>"$work/quiet.err" || {
  echo "the run without a script failed:"; cat "$work/quiet.out" "$work/quiet.err"; exit 1; }

play_headless_and_x11
x11_was_played || exit 0
