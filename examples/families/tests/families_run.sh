#!/usr/bin/env bash
# Builds the families sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): in the user mode two parents are entered from their
# card, each with a child added from the card's list of children over a relation that loads the
# parent automatically; both lists are printed (both forms are named List: two documents), the
# children's header totalling their amounts on screen and on paper; a phone wider than its field
# stays on one line. Test Application reads what was entered; the close box of the application's
# window ends it, its exit method run: it prints the parents' cards, each child listed in its
# parent's card.
#   families_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder families)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Families.QZB"
command -v pdftotext >/dev/null || { echo "pdftotext (poppler-utils) is needed"; exit 1; }
expected="Parents: 1 First; 2 Second; Children: Kid A->2; Kid B->1;
Goodbye."

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Families.QZD"*
  local docs="$work/documents-$2"
  use_documents_folder "$work/config-$2" "$docs"
  play_events "$1" "$2" families.events "$expected" "$work/Families.QZB" "$work/Families.QZD" --user-mode
  expect_snapshots "$2" card card2 parents children
  # Two documents, the parents' first; neither replaced the other.
  local parents="$docs/List.pdf" children="$docs/List 2.pdf"
  for f in "$parents" "$children"; do
    [ -s "$f" ] || { echo "the $1 run wrote no $(basename "$f"):"; ls -la "$docs" 2>&1; exit 1; }
  done
  local text
  text=$(pdftotext -layout "$parents" -)
  for t in "First" "Second" "(555) 010-0001" "(555) 010-0002"; do
    grep -qF "$t" <<<"$text" || { echo "the $1 parents' list does not show \"$t\" on one line:"; echo "$text"; exit 1; }
  done
  text=$(pdftotext -layout "$children" -)
  for t in "Kid A" "Kid B" "30.00"; do
    grep -qF "$t" <<<"$text" || { echo "the $1 children's list does not show \"$t\":"; echo "$text"; exit 1; }
  done
  # The parents' cards printed at the end: each parent's children in its card's frame.
  [ -s "$docs/Cards.pdf" ] || { echo "the $1 run printed no cards:"; ls -la "$docs"; exit 1; }
  text=$(pdftotext -raw "$docs/Cards.pdf" - | grep -Eo 'First|Second|Kid [AB]' | tr '\n' ' ' || true)
  [ "$text" = "First Kid B Second Kid A " ] || { echo "the $1 cards printed: $text"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
