#!/usr/bin/env bash
# Builds the windows sample and plays its event script as a user would, headless, and under X11
# when a display is there (scripts/with-xvfb): the same script gives the same output and the same
# snapshots on both. Under X11 it also checks that a run waiting on an open window sleeps.
#   windows_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder windows)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Windows.QZB"
expected="Welcome to the guest book.
Hello Ada é€, you are guest number 1.
Motto: Sayan what you write, every single day
Kept as book.txt (/book.txt)
Ink: 3368601 (1)
Answer: 0"

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Windows.QZD"
  "$qzdeskrun" "--display=$1" --events "$sample/tests/sign.events" --snapshots "$work/$2" "$work/Windows.QZB" \
    >"$work/$2.out" 2>"$work/$2.err" || { echo "the $1 run failed:"; cat "$work/$2.err"; exit 1; }
  if [ "$(cat "$work/$2.out")" != "$expected" ]; then
    echo "the $1 run printed:"; cat "$work/$2.out"; exit 1
  fi
  for name in welcome request hello motto save ink Save Alert Request Confirm; do
    [ -s "$work/$2/$name.png" ] || { echo "the $1 run wrote no $name.png"; ls "$work/$2"; exit 1; }
  done
}

play_headless_and_x11
x11_was_played || exit 0

# A run that waits on an open dialog (no data file yet: it asks which) uses (almost) no
# processor time.
rm -f "$work/Windows.QZD"
"$qzdeskrun" --x11 "$work/Windows.QZB" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 100); do xdotool search --name '^Data file$' >/dev/null 2>&1 && break; sleep 0.1; done
expect_idle "$pid" "an idle run"
