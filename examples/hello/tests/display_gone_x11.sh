#!/usr/bin/env bash
# The X display taken away while the sample waits on a window (the error of a damaged data file):
# the program ends at once with status 1 and says why, nothing of it running on beneath
# destroyed objects (the sanitizers would report it).
#   display_gone_x11.sh QZBUILD QZDESKRUN SAMPLE_FOLDER      (under scripts/with-xvfb)
set -uo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
if [ "${QZ_X11_TESTS:-0}" != 1 ] || [ -z "${QZ_XVFB_PID:-}" ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "display_gone_x11: needs a private X display and xdotool; skipped" >&2
  exit 77
fi
work=$(mktemp -d /tmp/display-gone-XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$qzbuild" "$sample" "$work/Hello.QZB" >/dev/null || exit 1
echo "not a data file" >"$work/Hello.QZD"
"$qzdeskrun" --x11 "$work/Hello.QZB" --data "$work/Hello.QZD" >"$work/x11.out" 2>"$work/x11.err" &
pid=$!
shown=
for _ in $(seq 1 1200); do
  kill -0 "$pid" 2>/dev/null || { echo "the run ended before its window showed:"; cat "$work/x11.out" "$work/x11.err"; exit 1; }
  if xdotool search --onlyvisible --name '.' >/dev/null 2>&1; then shown=1; break; fi
  sleep 0.1
done
[ -n "$shown" ] || { echo "no window showed"; exit 1; }
kill "$QZ_XVFB_PID"
wait "$pid"
status=$?
pid=
cat "$work/x11.err"
[ "$status" = 1 ] || { echo "status $status, not 1"; exit 1; }
grep -q "The connection to the X display was lost: the program ends." "$work/x11.err" || exit 1
if grep -q "Sanitizer" "$work/x11.err"; then exit 1; fi
echo "display gone: ended at once"
