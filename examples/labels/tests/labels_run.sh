#!/usr/bin/env bash
# Builds the labels sample, makes its twelve people with a first run (in which labels printed from
# a file that is no label document fail with an error and print nothing), then plays its event script
# in the user mode, headless and under X11 when a display is there: the label editor left with
# Escape prints nothing; then a label of a text and a list of fields, on the standard Letter
# sheet of three by ten chosen in the editor, prints the twelve people on one page, three across
# at the sheet's steps.
#   labels_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder labels)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Labels.QZB"
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || { echo "pdfinfo and pdftotext (poppler-utils) are needed"; exit 1; }

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Labels.QZD"*
  local docs="$work/documents-$2"
  rm -rf "$docs"
  mkdir -p "$docs"
  use_documents_folder "$work/config-$2" "$docs"
  [ "$("$qzdeskrun" --display=headless "$work/Labels.QZB" --data "$work/Labels.QZD" 2>"$work/$2.make.err")" = \
    "12 people to label; no label document: error -1, OK 0." ] || { echo "the people were not made:"; cat "$work/$2.make.err"; exit 1; }
  # Cancelling the editor shows no alert (an alert's text would also go to standard output).
  play_events "$1" "$2" labels.events "" "$work/Labels.QZB" "$work/Labels.QZD" --user-mode
  # One document: the editor left with Escape printed nothing.
  local pdfs
  pdfs=$(find "$docs" -name '*.pdf' | wc -l)
  [ "$pdfs" = 1 ] || { echo "the $1 run wrote $pdfs documents:"; ls -la "$docs"; exit 1; }
  local labels
  labels=$(find "$docs" -name '*.pdf')
  [ "$(pdfinfo "$labels" | sed -n 's/^Pages: *//p')" = 1 ] || { echo "the $1 labels are not one page"; exit 1; }
  local text
  text=$(pdftotext "$labels" -)
  [ "$(grep -c 'Our people' <<<"$text")" = 12 ] || { echo "the $1 labels do not show the text twelve times:"; echo "$text"; exit 1; }
  [ "$(grep -c 'Dropped here' <<<"$text")" = 12 ] || { echo "the $1 labels do not show the dropped text twelve times:"; echo "$text"; exit 1; }
  for t in "Person 1 Paris" "Person 12 Lyon"; do
    grep -q "$t" <<<"$text" || { echo "the $1 labels do not show \"$t\":"; echo "$text"; exit 1; }
  done
  # The texts in the font chosen for them.
  if command -v pdffonts >/dev/null; then
    pdffonts "$labels" | grep -q 'DejaVuSerif' || { echo "the $1 labels have no serif text:"; pdffonts "$labels"; exit 1; }
  fi
  # The sheet's cells: three across, 189 points wide with 9 between them from 14 points in, ten
  # down from 36 points, 72 points apart. The text's left edges step by 198 points, its rows by 72.
  local steps
  steps=$(pdftotext -bbox "$labels" - | python3 -c '
import re, sys
words = [(float(a), float(b)) for a, b in re.findall(r"xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Our<", sys.stdin.read())]
xs = sorted({round(x) for x, _ in words}); ys = sorted({round(y) for _, y in words})
print(len(xs), len(ys), [b - a for a, b in zip(xs, xs[1:])], [b - a for a, b in zip(ys, ys[1:])])')
  [ "$steps" = "3 4 [198, 198] [72, 72, 72]" ] || { echo "the $1 labels lie at \"$steps\""; exit 1; }
  # The entry form's picture in the label: its caption "Name" where the elements leave the label
  # white.
  has_pixel "$2" layout 36 98 62 112 'r < 100' || { echo "the $1 editor does not show the layout form"; exit 1; }
  expect_snapshots "$2" editor layout
}

play_headless_and_x11
