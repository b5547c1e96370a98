#!/usr/bin/env bash
# Builds the compiler sample and plays its event scripts in the design mode's compiler window,
# headless and under X11 when a display is there (scripts/with-xvfb): the syntax check writes the
# errors file, the typing run stores the typing methods (a second opening's compilation declares
# them), a run's end comes back as a message when its window was closed, an application without a
# menu bar runs while the window is open, a script failing in the start-up method's alert ends the
# run cleanly, a paused run is stopped and leaves no code, and both displays take the same
# snapshots.
#   compiler_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder compiler)
trap 'rm -rf "$work"' EXIT
# Each compilation from the window prints its time, which differs from run to run.
output_filter='s/^Compiled in [0-9]+\.[0-9]+ s:/Compiled in T s:/'

run() {  # MODE FOLDER
  rm -rf "$work/$2.app" && mkdir -p "$work/$2.app"
  "$qzbuild" "$sample" "$work/$2.app/Typing.QZB" >/dev/null
  play_events "$1" "$2" compiler.events "Compiled in T s: 1 errors, 0 warnings, 0 of 6 methods compiled (no code)" \
    "$work/$2.app/Typing.QZB" "$work/$2.app/Typing.QZD" --design --compiler
  expect_snapshots "$2" open checked typed compiled
  local errors="$work/$2.app/Typing_errors.xml"
  [ -s "$errors" ] || { echo "the $1 run wrote no errors file"; ls "$work/$2.app"; exit 1; }
  xmllint --noout "$errors"
  grep -q '<Method name="Broken">' "$errors" || { echo "the errors file names no Broken method:"; cat "$errors"; exit 1; }
  [ "$(grep -c '<Error line=' "$errors")" = 1 ] || { echo "the errors file holds not one error:"; cat "$errors"; exit 1; }
  rm -f "$work/$2.app/Typing_symbols.txt"
  play_events "$1" "$2" reopen.events "Compiled in T s: 1 errors, 0 warnings, 0 of 6 methods compiled (no code)" \
    "$work/$2.app/Typing.QZB" "$work/$2.app/Typing.QZD" --design --compiler
  grep -q $'\tCompiler_Variables\r' "$work/$2.app/Typing_symbols.txt" ||
    { echo "the reopened structure declares no typing method:"; cat "$work/$2.app/Typing_symbols.txt"; exit 1; }
  # Everything a method can name is declared: the database methods, the forms and their objects,
  # the plug-in commands.
  for line in $'database method\t1\tonStartup\t' $'form\t0\tEntry\r' $'form object\tEntry\t13\tvLabelBox\tvLabel\t' \
      $'plug-in command\t'; do
    grep -qF "$line" "$work/$2.app/Typing_symbols.txt" ||
      { echo "the compilation declared no \"$line\":"; cat "$work/$2.app/Typing_symbols.txt"; exit 1; }
  done
  # The same project without its broken method compiles; cleaning takes the code away again.
  rm -rf "$work/$2.src" "$work/$2.clean" && cp -r "$sample" "$work/$2.src" && rm "$work/$2.src/methods/Broken.txt"
  mkdir -p "$work/$2.clean"
  "$qzbuild" "$work/$2.src" "$work/$2.clean/Typing.QZB" >/dev/null
  play_events "$1" "$2" clean.events "Compiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled" \
    "$work/$2.clean/Typing.QZB" "$work/$2.clean/Typing.QZD" --design --compiler
  expect_snapshots "$2" compiled-ok cleaned
  [ ! -e "$work/$2.clean/Typing_errors.xml" ] || { echo "a run without errors left an errors file"; exit 1; }
  # The window closed during a run: its end comes as a message, whose button opens the window.
  play_events "$1" "$2" message.events "Compiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled" \
    "$work/$2.clean/Typing.QZB" "$work/$2.clean/Typing.QZD" --design --compiler
  expect_snapshots "$2" message reopened
  # Without a menu bar the window alone keeps the run going, and closing it ends the run.
  rm -rf "$work/$2.nomenu" "$work/$2.nomenu.src" && cp -r "$work/$2.src" "$work/$2.nomenu.src" && rm -rf "$work/$2.nomenu.src/menus"
  mkdir -p "$work/$2.nomenu"
  "$qzbuild" "$work/$2.nomenu.src" "$work/$2.nomenu/Typing.QZB" >/dev/null
  play_events "$1" "$2" nomenu.events "Compiled in T s: 0 errors, 0 warnings, 3 of 4 methods compiled" \
    "$work/$2.nomenu/Typing.QZB" "$work/$2.nomenu/Typing.QZD" --design --compiler
  expect_snapshots "$2" nomenu-compiled
  # An event script failing while the start-up method's alert is open ends the run as it does
  # without the compiler window: exit 1 and the script's failure, the window never opened (it
  # once opened after the quit had closed the database, and the exit freed it twice).
  rm -rf "$work/$2.alert" "$work/$2.alert.src" && cp -r "$work/$2.nomenu.src" "$work/$2.alert.src"
  echo 'ALERT("x")' >"$work/$2.alert.src/database-methods/onStartup.txt"
  mkdir -p "$work/$2.alert"
  "$qzbuild" "$work/$2.alert.src" "$work/$2.alert/Typing.QZB" >/dev/null
  for option in --design "--design --compiler"; do
    local code=0
    # shellcheck disable=SC2086
    "$qzdeskrun" "--display=$1" $option --events "$sample/tests/alert.events" --snapshots "$work/$2" \
      "$work/$2.alert/Typing.QZB" --data "$work/$2.alert/Typing.QZD" >"$work/$2.alert.out" 2>"$work/$2.alert.err" || code=$?
    if [ "$code" != 1 ] || [ "$(cat "$work/$2.alert.out")" != x ] ||
        grep -v -e '^qzdeskrun: opening the structure ' -e '^qzdeskrun: .*alert.events:3: no object "bNope" in the front window "Alert"$' \
          "$work/$2.alert.err" | grep -q .; then
      echo "the $1 run of alert.events with $option exited $code:"; cat "$work/$2.alert.out" "$work/$2.alert.err"; exit 1
    fi
  done
  # Paused before it starts, then stopped: the run ends before its symbol text, and the code the
  # structure held before it is gone too.
  rm -f "$work/$2.clean/Typing_symbols.txt"
  play_events "$1" "$2" abort.events "Compiled in T s: 0 errors, 0 warnings, 0 of 4 methods compiled (no code)" \
    "$work/$2.clean/Typing.QZB" "$work/$2.clean/Typing.QZD" --design --compiler
  expect_snapshots "$2" paused aborted
  [ ! -e "$work/$2.clean/Typing_symbols.txt" ] || { echo "the stopped run went on to its end"; exit 1; }
}

play_headless_and_x11
x11_was_played || exit 0
