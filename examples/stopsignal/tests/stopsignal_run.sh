#!/usr/bin/env bash
# Runs the sample, stops it with SIGTERM (then SIGINT) while its method saves records, and checks
# that it says why it quits and that its method was cut short, then that every record it saved
# is found whole by the next run.
#   stopsignal_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -uo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/stopsignal-run-XXXXXX)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/Stop.QZB" >/dev/null || exit 1
# Runs NAME.QZB until its output shows TEXT, sends it SIGNAL, and prints how it ended.
run_and_stop() {
  local name=$1 text=$2 signal=$3 label=$4
  "$qzdeskrun" "$work/$name.QZB" --data "$work/$name.QZD" >"$work/run.out" 2>"$work/run.err" &
  pid=$!
  for _ in $(seq 1 600); do grep -qs "$text" "$work/run.out" && break; sleep 0.1; done
  grep -qs "$text" "$work/run.out" || { echo "the run did not show $text"; cat "$work/run.err"; exit 1; }
  kill -"$signal" "$pid"
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "SIG$signal did not end the ${label}run"; exit 1; fi
  wait "$pid"
  echo "${label}status $?"
  pid=
  grep "qzdeskrun: SIG\|still running" "$work/run.err"
}
for signal in TERM INT; do
  # The background run's redirection empties run.out only once it has started: removed first, the
  # previous round's "50 saved" is not taken for this one's.
  rm -f "$work"/Stop.QZD* "$work/run.out" "$work/run.err"
  run_and_stop Stop "50 saved" "$signal" ""
  "$qzdeskrun" "$work/Stop.QZB" --data "$work/Stop.QZD" >"$work/again.out" 2>"$work/again.err" ||
    { echo "the next run failed:"; cat "$work/again.err"; exit 1; }
  found=$(sed -n 's/^Found \([0-9]*\) items.*/\1/p' "$work/again.out")
  [ "${found:-0}" -ge 50 ] || { echo "only ${found:-no} items found after SIG$signal"; cat "$work/again.out"; }
  sed -n 's/^Found [0-9]* items, /found the items, /p' "$work/again.out"
done
# A process that paused itself takes no turn in which to see the quit: the quit resumes it to stop it.
mkdir -p "$work/paused/database-methods"
cp "$sample/structure.xml" "$work/paused/"
printf 'Alert("pausing")\nPause process(Current process)\nAlert("resumed")\n' >"$work/paused/database-methods/onStartup.txt"
"$qzbuild" "$work/paused" "$work/Paused.QZB" >/dev/null || exit 1
run_and_stop Paused pausing TERM "paused "
grep "resumed" "$work/run.out"
echo "stopsignal run done"
