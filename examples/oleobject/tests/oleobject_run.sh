#!/usr/bin/env bash
# Builds the object area sample and plays its event script as a user would, headless and under
# X11 (scripts/with-xvfb): a contract form whose area embeds a document of the database's folder
# through the program's own Ole Tools plug-in, replaced by one the user chooses in the open
# dialog, kept in the record's BLOB field and shown again
# when the record is opened once more, where the area's pop-up menu embeds another.
#   oleobject_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder oleobject)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Contracts.QZB"
expected='missing 1, created 0, extent 96x64; contracts 1, stored 56 bytes; again 96x64; from the menu 76 bytes'

run() {  # MODE FOLDER
  # The open dialog shows the database's folder: the same folder, as fresh, for both runs.
  rm -rf "$work/db" && mkdir "$work/db" && cp "$work/Contracts.QZB" "$work/db/"
  play_events "$1" "$2" contract.events "$expected" "$work/db/Contracts.QZB" "$work/db/Contracts.QZD"
  expect_snapshots "$2" added again menu
  # The embedded document's outline at the area's top left, both times; white inside it.
  expect_pixels "$2" added 20,30=#606060 30,30=#FFFFFF
  expect_pixels "$2" again 20,30=#606060
  expect_pixels "$2" menu 20,30=#606060 30,30=#FFFFFF
}

play_headless_and_x11
x11_was_played || exit 0
