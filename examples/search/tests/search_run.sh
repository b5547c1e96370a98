#!/usr/bin/env bash
# Builds the greetings sample and plays its event script in the design mode, headless and under
# X11 when a display is there (scripts/with-xvfb): Edit/Find in Design looks for the variable
# vGreeting, the results window fills with the lines that use it, and it is replaced by vWelcome
# after the confirmation. The next run of the application greets as before, the new name in use
# in every method and the old one nowhere.
#   search_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder search)
trap 'rm -rf "$work"' EXIT
greeting=$'Hello from the greetings\nGoodbye, 24 letters later'

run() {  # MODE FOLDER
  local app="$work/$2.app"
  rm -rf "$app" && mkdir -p "$app"
  "$qzbuild" "$sample" "$app/Greetings.QZB" >/dev/null
  play_events "$1" "$2" search.events "$greeting" "$app/Greetings.QZB" "$app/Greetings.QZD" --design
  expect_snapshots "$2" find results replaced
  # The application runs on with the new name, and says the same.
  local printed
  # Without a script, alerts wait for someone on X11: the application runs headless.
  printed=$("$qzdeskrun" --display=headless "$app/Greetings.QZB" --data "$app/Greetings.QZD" 2>/dev/null)
  [ "$printed" = "$greeting" ] || { echo "the $1 run after the replacement printed:"; echo "$printed"; exit 1; }
  # Every method's code names vWelcome, and none vGreeting any more.
  python3 -S - "$app/Greetings.QZB" <<'PY' || { echo "the $1 run left vGreeting in the code"; exit 1; }
import sqlite3, struct, sys
code = struct.unpack('>i', b'CCQz')[0]
rows = [d for t, d in sqlite3.connect(sys.argv[1]).execute('select type, data from resources') if t == code]
sys.exit(0 if len([d for d in rows if b'vWelcome' in d]) == 3 and not any(b'vGreeting' in d for d in rows) else 1)
PY
}

play_headless_and_x11
x11_was_played || exit 0
