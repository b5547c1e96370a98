#!/usr/bin/env bash
# The sample on a real X display, used through xdotool as a person would: the alerts answered
# with Return, the customers' form filled in (a click into the name, typing, Tab, typing, Enter),
# then a headless run finds the customer saved.
#   customer_x11.sh QZBUILD QZDESKRUN SAMPLE_FOLDER      (under scripts/with-xvfb)
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
if [ "${QZ_X11_TESTS:-0}" != 1 ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "customer_x11: needs an X display and xdotool; skipped" >&2
  exit 77
fi
work=$(mktemp -d /tmp/customer-x11-XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$qzbuild" "$sample" "$work/Hello.QZB" >/dev/null
"$qzdeskrun" --headless "$work/Hello.QZB" --data "$work/Hello.QZD" >/dev/null

"$qzdeskrun" --x11 "$work/Hello.QZB" --data "$work/Hello.QZD" >"$work/x11.out" 2>"$work/x11.err" &
pid=$!
# The window at the front: its id and title.
front() {
  local id
  id=$(xdotool search --onlyvisible --name '.' 2>/dev/null | tail -n1) || return 1
  [ -n "$id" ] && echo "$id $(xdotool getwindowname "$id")"
}
# Answers the alerts until the customers' form shows (a sanitizer build on a loaded machine can
# take well over half a minute to get there).
form=
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || { echo "the run ended before its form showed:"; cat "$work/x11.out" "$work/x11.err"; exit 1; }
  if read -r id title < <(front); then
    if [ "$title" = Customer ]; then form=$id; break; fi
    if [ "$title" = Alert ]; then xdotool windowfocus --sync "$id" key Return; fi
  fi
  sleep 0.1
done
[ -n "$form" ] || { echo "no Customer window"; exit 1; }
xdotool windowfocus --sync "$form"
# The name field lies at 110..360 across, 20..40 down in the form.
xdotool mousemove --window "$form" 200 30 click 1
xdotool type --delay 20 "Grace Hopper"
xdotool key Tab
xdotool type --delay 20 "Oslo"
xdotool key KP_Enter
# The welcome alert, then the run ends.
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || break
  if read -r id title < <(front) && [ "$title" = Alert ]; then xdotool windowfocus --sync "$id" key Return; fi
  sleep 0.1
done
wait "$pid" || { echo "the x11 run failed:"; cat "$work/x11.err"; exit 1; }
pid=
grep -q "Welcome, Grace Hopper of Oslo: customer number 4." "$work/x11.out" || { cat "$work/x11.out"; exit 1; }
"$qzdeskrun" --headless "$work/Hello.QZB" --data "$work/Hello.QZD" >"$work/after.out"
grep -q "The data file already holds 4 customers" "$work/after.out" || { cat "$work/after.out"; exit 1; }
echo "customer saved through X11"
