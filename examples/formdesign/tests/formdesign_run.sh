#!/usr/bin/env bash
# Builds the form editor's sample and shows its Input form as the runtime does, headless, and
# under X11 when a display is there (scripts/with-xvfb): the form for a new customer, cancelled.
# Every framed object's top edge stands in the snapshot where the design picture
# (qzbuild --form-pictures) has it, the shapes' and picture's colours too.
#   formdesign_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/formdesign-run-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/FormDesign.QZB" >/dev/null
"$qzbuild" --form-pictures "$work/FormDesign.QZB" "$work/design"
expected='Input closed: OK=0'

# The objects whose top edge both pictures show: a pixel unlike the background along the edge,
# only background three pixels above it.
same_edges() {  # SNAPSHOT DESIGN FORM_JSON NAME...
  python3 - "$@" "$(dirname "${BASH_SOURCE[0]}")/../../../scripts" <<'PY'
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

play_headless_and_x11 || exit 0
