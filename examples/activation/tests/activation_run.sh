#!/usr/bin/env bash
# The application goes to the background and comes back: its onSystemEvent method runs with 1,
# then 2, in the application event process (kind -7). Headless the event script tells the program
# that another program took the focus and gave it back; under X11 (scripts/with-xvfb) another X
# window really takes the focus (xmessage, focused by xdotool) and ours gets it back.
#   activation_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/activation-run-XXXXXX)
helper=
trap '[ -n "$helper" ] && kill "$helper" 2>/dev/null; rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/Activation.QZB" >/dev/null
expected="system event 1 in a process of kind -7
system event 2 in a process of kind -7"

check() {  # MODE ERRFILE
  local told
  told=$(grep '^system event' "$2" | tr -d '\r' || true)
  if [ "$told" != "$expected" ]; then
    echo "the $1 run told:"; cat "$2"; exit 1
  fi
  echo "$1 run: background then foreground, in a process of kind -7"
}

"$qzdeskrun" --display=headless --events "$sample/tests/activation.events" "$work/Activation.QZB" \
  --data "$work/Activation.QZD" >"$work/headless.out" 2>"$work/headless.err" ||
  { echo "the headless run failed:"; cat "$work/headless.out" "$work/headless.err"; exit 1; }
check headless "$work/headless.err"
echo "headless run done"

[ "${QZ_X11_TESTS:-0}" = 1 ] || exit 0
rm -f "$work/Activation.QZD"
# With the machine's fonts the run leaves the sanitizer build's leak check nothing to suppress, so
# none has it start the symbolizer at exit: this run is checked without the suppressions.
LSAN_OPTIONS=report_objects=0 "$qzdeskrun" --display=x11 "$work/Activation.QZB" --data "$work/Activation.QZD" >"$work/x11.out" 2>"$work/x11.err" &
app=$!
ours=
# Windows are looked for once shown: focusing one not yet mapped is an X error that ends xdotool.
for _ in $(seq 1 200); do ours=$(xdotool search --onlyvisible --name '^Activation$' 2>/dev/null | head -n1) && [ -n "$ours" ] && break; sleep 0.1; done
[ -n "$ours" ] || { echo "the window did not show"; cat "$work/x11.err"; exit 1; }
xdotool windowfocus --sync "$ours"
sleep 1
xmessage -name other -title other "another program" &
helper=$!
theirs=
for _ in $(seq 1 100); do theirs=$(xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -n1) && [ -n "$theirs" ] && break; sleep 0.1; done
[ -n "$theirs" ] || { echo "the other window did not show"; exit 1; }
xdotool windowfocus --sync "$theirs"
sleep 1
xdotool windowfocus --sync "$ours"
# The application ends once it heard of both changes.
for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill "$helper" 2>/dev/null || true
helper=
if kill -0 "$app" 2>/dev/null; then kill "$app"; echo "the x11 run did not end"; cat "$work/x11.err"; exit 1; fi
wait "$app" || { echo "the x11 run failed:"; cat "$work/x11.err"; exit 1; }
check x11 "$work/x11.err"
echo "x11 run done"
