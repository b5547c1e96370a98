#!/usr/bin/env bash
# Builds the pictures sample and plays its event script as a user would, headless and under X11
# when a display is there: pictures imported through the contextual menu and its file dialog,
# exported as PNG and JPEG and imported again, shown in several formats, scrolled; picture
# buttons, a picture menu, bevel buttons and a pop-up menu clicked; an SVG circle coloured by its
# element, a stored QuickDraw picture shown, and a circle tinted through the field that shows it,
# then replaced by another picture that its field shows.
# Both runs print the same.
#   pictures_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder pictures)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Pictures.QZB"
# The structure's resource file beside it, holding the colour icon the form shows.
python3 -S "$sample/tests/make_icons.py" "$work/Pictures.RSR"
expected='vSvg:45 vSvg:4 vSvg:4 vSvg:4 vPng:45 vJpeg:45 vSvg:4 vTall:45 vTall:59 vTall:59 vTall:59 vTall:59 pButton:4 pButton:4 pMenu:4 bToggle:4 bOptions:38 dSize:4 dSize:20 | OK=1 x=64 y=20 cell=5 size=Large toggle=1 work=40x40 keyword=halves same=1 svg=c1:#00C000:1 pict=60x50 badge=#0000C0/#ff0000:1 swap=#00C000'

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -rf "$work/Pictures.QZD"* "$work/Resources"
  cp -r "$sample/Resources" "$work/Resources"
  python3 -S "$sample/tests/make_pict.py" "$work/Resources/box.pict"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/pictures.events" --snapshots "$work/$2" "$work/Pictures.QZB" \
    --data "$work/Pictures.QZD" >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; diff <(echo "$expected") "$work/$2.out" || true; exit 1
  fi
  # The exports are real PNG and JPEG files.
  head -c 4 "$work/Resources/halves.png" | grep -q PNG || { echo "the $1 run wrote no PNG"; exit 1; }
  [ "$(head -c 2 "$work/Resources/halves.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || { echo "the $1 run wrote no JPEG"; exit 1; }
  for name in imported formats scrolled cells controls svgpict badge swapped; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
  # The picture menu's pop-up: its whole picture inside a margin of one pixel, the first cell red.
  expect_pixels "$2" cells 9,9=#E04040 0,0=#FFFFFF
  # The colour icon of the resource file: red over blue, its masked corner showing the form.
  expect_pixels "$2" controls 184,133=#E04040 184,141=#4040E0 190,144=#4040E0 194,144=#FFFFFF
  # The circle in the green its element was given; the PICT's red inside its black frame, the
  # picture scaled to the field's 70 x 60: the frame on each of its edges, red just inside.
  expect_pixels "$2" svgpict 375,40=#00C000 375,110=#FF0000 340,110=#000000 409,110=#000000 375,80=#000000 \
    375,139=#000000 341,110=#FF0000 408,110=#FF0000 375,81=#FF0000 375,138=#FF0000
  # The badge in the blue its field was given; the circle above it still green.
  expect_pixels "$2" badge 370,180=#0000C0 375,40=#00C000
  # The badge's variable given the green circle: its field shows it, not the old picture's tint.
  expect_pixels "$2" swapped 370,180=#00C000
}

play_headless_and_x11
x11_was_played || exit 0
