#!/usr/bin/env bash
# Builds the ticker sample and plays its event script, headless and under X11 when a display is
# there (scripts/with-xvfb): the ticker process counts while the start-up method's alert and
# pop-up menu wait for their answers, and another process's alert, shown in front of a second
# menu, closes that menu at its first click and is answered at the next.
#   ticker_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder ticker)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Ticker.QZB"
expected="The ticker goes on while this alert waits.
Another process asks while the menu is open.
It counted during the alert: True; during the menu: True, item 2 chosen; the second menu closed with item 0; it counted meanwhile: True"

run() {  # MODE FOLDER
  rm -f "$work/Ticker.QZD"
  play_events "$1" "$2" ticker.events "$expected" "$work/Ticker.QZB" "$work/Ticker.QZD"
}

play_headless_and_x11
x11_was_played || exit 0
