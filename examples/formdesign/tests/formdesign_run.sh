#!/usr/bin/env bash
# Builds the form editor's sample and shows its Input form as the runtime does, headless, and
# under X11 when a display is there (scripts/with-xvfb): the form for a new customer, cancelled.
# Both runs take the same snapshots but for the web area's page.
# Every framed object's top edge stands in the snapshot where the design picture
# (qzbuild --form-pictures) has it, the shapes' and picture's colours too.
#   formdesign_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/formdesign-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
sample_build "$work/FormDesign.QZB"
"$qzbuild" --form-pictures "$work/FormDesign.QZB" "$work/design"
expected='Input closed: OK=0'

# The objects whose top edge both pictures show: a pixel unlike the background along the edge,
# only background three pixels above it.
same_edges() {  # SNAPSHOT DESIGN FORM_JSON NAME...
  python3 -S - "$@" "$(dirname "${BASH_SOURCE[0]}")/../../../scripts" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[-1])
from png_pixels import read_png
snapshot, design, form = read_png(sys.argv[1]), read_png(sys.argv[2]), json.load(open(sys.argv[3]))
names = sys.argv[4:-1]
rects = {o["name"]: o["rect"] for o in form["pages"][0]["objects"]}
def pixel(img, x, y):
    return tuple(img[3][y][x * img[2]:x * img[2] + 3])
def edge(img, top, left, right):
    back = pixel(img, 2, 2)
    has = any(pixel(img, x, top) != back for x in range(left + 3, right - 3))
    clear = all(pixel(img, x, top - 3) == back for x in range(left + 3, right - 3))
    return has and clear
bad = [n for n in names if not (edge(snapshot, rects[n][0], rects[n][1], rects[n][3]) and
                                edge(design, rects[n][0], rects[n][1], rects[n][3]))]
if bad:
    print("edges not where the design picture has them:", " ".join(bad))
    sys.exit(1)
PY
}

run() {  # MODE FOLDER
  play_events "$1" "$2" formdesign.events "$expected" "$work/FormDesign.QZB" "$work/FormDesign.QZD"
  expect_snapshots "$2" input
  same_edges "$work/$2/input.png" "$work/design/Customers.Input.png" "$sample/tables/Customers/forms/Input.json" \
    shapeRect shapeMatrix fName fSince vAmount vUnnamed bSave bOK puColours ddCities hpTree lbOrders
  # The shapes' fills and the picture's two colours, in both.
  for folder in "$2" design; do
    local name=input
    [ "$folder" = design ] && name=Customers.Input
    expect_pixels "$folder" "$name" 50,25=#FFE0A0 150,25=#C0E0FF 55,65=#C0FFC0 15,265=#C82828 35,265=#2828C8 \
      50,325=#E0E0E0
  done
}

# Both runs take the same snapshots but where the web area stands: its page is the browser
# engine's, which shows one only with a display.
run headless headless
echo "headless run done"
[ "${QZ_X11_TESTS:-0}" = 1 ] || exit 0
run x11 x11
for png in "$work"/headless/*.png; do
  python3 -S - "$png" "$work/x11/$(basename "$png")" "$(dirname "${BASH_SOURCE[0]}")/../../../scripts" <<'PY' ||
import sys
sys.path.insert(0, sys.argv[3])
from png_pixels import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
web = (420, 490, 650, 540)  # left, top, right, bottom of waHelp
same = a[:2] == b[:2] and all(
    a[3][y][x * a[2]:x * a[2] + 3] == b[3][y][x * b[2]:x * b[2] + 3]
    for y in range(a[1]) for x in range(a[0]) if not (web[0] <= x < web[2] and web[1] <= y < web[3]))
sys.exit(0 if same else 1)
PY
    { echo "$(basename "$png") differs between headless and X11"; exit 1; }
done
echo "x11 run done, same snapshots"
