#!/usr/bin/env bash
# Builds the formulas sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the formula editor refuses a formula that calls a
# method users may not call, showing why, lists the methods formulas may call (a double-click puts
# one in the formula), takes one that calls an allowed method, and a cancelled editing leaves the
# formula as it was.
#   formulas_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder formulas)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Formulas.QZB"
expected="Validated: 1, Discount ([Item]price)
Cancelled: 0, [Item]price"

run() {  # MODE FOLDER
  rm -f "$work/Formulas.QZD"*
  play_events "$1" "$2" formulas.events "$expected" "$work/Formulas.QZB" "$work/Formulas.QZD"
  expect_snapshots "$2" editor refused routine
  # The refusal says why under the formula; the editor at first shows nothing there.
  has_pixel "$2" refused 10 60 400 76 'r < 100 and g < 100 and b < 100' || { echo "the $1 refusal shows no reason"; exit 1; }
  has_pixel "$2" editor 10 60 400 76 'r < 100 and g < 100 and b < 100' && { echo "the $1 editor shows a reason at first"; exit 1; }
  # The methods list holds Discount alone (Payroll may not be called); its double-click wrote it.
  has_pixel "$2" refused 422 34 555 48 'r < 100 and g < 100 and b < 100' || { echo "the $1 methods list is empty"; exit 1; }
  has_pixel "$2" refused 422 52 555 104 'r < 100 and g < 100 and b < 100' && { echo "the $1 methods list offers more"; exit 1; }
  has_pixel "$2" routine 12 34 100 48 'r < 100 and g < 100 and b < 100' || { echo "the $1 double-click wrote nothing"; exit 1; }
  return 0
}

play_headless_and_x11
x11_was_played || exit 0
