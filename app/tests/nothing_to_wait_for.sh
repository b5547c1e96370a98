#!/bin/sh
# A script expecting what nothing could bring (the application waits at its menu bar, no method
# runs) is told so at once, and a script sets how long its expectations wait.
# Usage: nothing_to_wait_for.sh QZBUILD QZDESKRUN MENUS_SOURCE
set -u
build=$1 run=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build" "$source" "$work/Menus.QZB" >/dev/null || exit 1
printf 'expect-window Alert\nclick bOK\nexpect-window Alert\nclick bOK\nexpect-window Menus\n' >"$work/start"
play() {  # NAME SCRIPT_LINES...: the run's standard error, its status last
  name=$1
  shift
  { cat "$work/start"; printf '%s\n' "$@"; } >"$work/$name.events"
  timeout 300 "$run" --display=headless --events "$work/$name.events" "$work/Menus.QZB" --data "$work/Menus.QZD" 2>&1 >/dev/null |
    grep "$name.events:"
}
play window "expect-window Nowhere"
play object "expect-object bZZ enabled"
play state "menu Main/File/Say hello" "expect-window Alert" "expect-object bOK disabled"
play within "expect-within 1" "expect-file $work/never"
echo "nothing to wait for done"
