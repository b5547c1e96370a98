#!/usr/bin/env bash
# Compiles the hello sample and the largest one (semantics, 32 methods) from the design mode's
# compiler window, as a designer does, and prints each compilation's time: the window is closed
# while its run waits in the pause, the run goes on, and its end comes back as the message whose
# button opens the window again (tests/message.events). Their start-up and exit methods, whose
# alerts would wait for a click, are left out, and they get the compiler sample's menu bar, from
# which the script quits.
#   timed_run.sh QZBUILD QZDESKRUN EXAMPLES_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 examples=$3
work=$(mktemp -d /tmp/compiler-timed-XXXXXX)
trap 'rm -rf "$work"' EXIT
for name in hello semantics; do
  rm -rf "$work/src" && cp -r "$examples/$name" "$work/src"
  rm -f "$work/src/database-methods/onStartup.txt" "$work/src/database-methods/onExit.txt"
  rm -rf "$work/src/menus" && cp -r "$examples/compiler/menus" "$work/src/menus"
  mkdir -p "$work/$name"
  "$qzbuild" "$work/src" "$work/$name/Typing.QZB" >/dev/null
  out=$("$qzdeskrun" --display=headless --design --compiler --events "$examples/compiler/tests/message.events" \
          --snapshots "$work/$name/snapshots" "$work/$name/Typing.QZB" --data "$work/$name/Typing.QZD" 2>"$work/$name.err") ||
    { echo "$name: the run failed:"; echo "$out"; cat "$work/$name.err"; exit 1; }
  line=$(grep "^Compiled in" <<<"$out") || { echo "$name: no compilation was printed:"; echo "$out"; exit 1; }
  echo "$name: $line"
  grep -Eq "^Compiled in [0-9]+\.[0-9]+ s: 0 errors, [0-9]+ warnings, [1-9][0-9]* of [0-9]+ methods compiled$" <<<"$line" ||
    { echo "$name did not compile"; exit 1; }
done
echo "timed compilations done"
