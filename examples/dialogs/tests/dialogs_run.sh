#!/usr/bin/env bash
# Builds the dialogs sample and runs it with the Execute Method dialog, played by its event script
# headless, and under X11 when a display is there (scripts/with-xvfb): the method typed is run in a
# new process. Without a script, nobody answers: the dialog ends cancelled and nothing runs.
#   dialogs_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder dialogs)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Dialogs.QZB"
expected="Pick a method to run.
Greet runs in process P_1."

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Dialogs.QZD"
  "$qzdeskrun" "--display=$1" --execute-method --events "$sample/tests/dialogs.events" --snapshots "$work/$2" \
    "$work/Dialogs.QZB" --data "$work/Dialogs.QZD" >"$work/$2.out" 2>"$work/$2.err" || {
    echo "the $1 run failed:"; cat "$work/$2.out" "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; cat "$work/$2.err"; exit 1
  fi
  [ -s "$work/$2/execproc.png" ] || { echo "the $1 run wrote no execproc.png"; ls "$work/$2"; exit 1; }
}

# Headless without a script the dialog cancels at once: only the start-up alert prints.
rm -f "$work/Dialogs.QZD"
quiet=$("$qzdeskrun" --headless --execute-method "$work/Dialogs.QZB" --data "$work/Dialogs.QZD" 2>"$work/quiet.err")
if [ "$quiet" != "Pick a method to run." ]; then
  echo "the run without a script printed:"; echo "$quiet"; cat "$work/quiet.err"; exit 1
fi

play_headless_and_x11
x11_was_played || exit 0
