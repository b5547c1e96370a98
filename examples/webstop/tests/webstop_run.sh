#!/usr/bin/env bash
# Serves the sample's pages. First a method stops the server while a page slower than the stop's
# time is being answered: the stop waits for it, nothing is aborted, and the server serves again.
# Then, with two requests whose method never ends, the run is stopped with SIGTERM: the stop
# waits for them only its time, has the web processes answering them abort, and the run ends,
# the requests answered or closed instead of hanging. The same goes for pages of methods, which
# are answered without waiting on a handler thread.
#   webstop_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -uo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
# A stop's time of one second instead of five: the pages whose methods never end spin a core
# until it is up.
export QZ_WEB_STOP_WAIT_MS=1000
work=$(mktemp -d /tmp/webstop-run-XXXXXX)
pid= hang= hang2= hang3= slow= slow2=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; for c in $hang $hang2 $hang3 $slow $slow2; do kill "$c" 2>/dev/null; done; rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/WebStop.QZB" >/dev/null || exit 1
port=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from sample_run import free_port; print(free_port())' "$(dirname "$0")/../..")
serve() {
  "$qzdeskrun" "$work/WebStop.QZB" --data "$work/WebStop.QZD" --web "$port" >"$work/run.out" 2>"$work/run.err" &
  pid=$!
  rm -f "$work/ready.html"
  for _ in $(seq 1 300); do curl -s -m 5 "http://127.0.0.1:$port/ready" >"$work/ready.html" 2>/dev/null && break; sleep 0.1; done
  grep -q ready "$work/ready.html" || { echo "the server did not answer"; cat "$work/run.err"; exit 1; }
  echo "ready answered"
}
serve
curl -s -m 60 -o "$work/slow.html" -w '%{http_code}\n' "http://127.0.0.1:$port/slow" >"$work/slow.code" 2>/dev/null &
slow=$!
curl -s -m 60 -o "$work/slow2.html" -w '%{http_code}\n' "http://127.0.0.1:$port/qzaction/web_slow" >"$work/slow2.code" 2>/dev/null &
slow2=$!
sleep 0.5
curl -s -m 5 "http://127.0.0.1:$port/stopsoon" >/dev/null
wait "$slow" "$slow2"
slow= slow2=
echo "slow request ended with $(cat "$work/slow.code") $(grep -o 'slow done' "$work/slow.html")"
echo "slow method page ended with $(cat "$work/slow2.code") $(grep -o 'slow action done' "$work/slow2.html")"
grep -q "asked to abort" "$work/run.err" && echo "a plain stop aborted a web process"
# Its server stopped, the run ends by itself.
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the run went on after its server stopped"; cat "$work/run.err"; exit 1; fi
wait "$pid"
status=$?
echo "stopped run status $status"
# A failed run shows why (a sanitizer's report goes to its standard error).
[ "$status" = 0 ] || cat "$work/run.err"
# The slow pages outlived the stop's time (the one set above), and the stop waited for them.
grep -q "still in the program's handlers after 1000 ms; waiting for them" "$work/run.err" && echo "the stop waited past its time"
pid=

serve
curl -s -m 60 -o "$work/hang.html" -w '%{http_code}\n' "http://127.0.0.1:$port/hang" >"$work/hang.code" 2>/dev/null &
hang=$!
curl -s -m 60 -o "$work/hang2.html" -w '%{http_code}\n' "http://127.0.0.1:$port/hang" >"$work/hang2.code" 2>/dev/null &
hang2=$!
curl -s -m 60 -o "$work/hang3.html" -w '%{http_code}\n' "http://127.0.0.1:$port/qzaction/web_hang" >"$work/hang3.code" 2>/dev/null &
hang3=$!
sleep 1
start=$(date +%s)
kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "SIGTERM did not end the run"; cat "$work/run.err"; exit 1; fi
wait "$pid"
status=$?
echo "status $status"
[ "$status" = 0 ] || cat "$work/run.err"
pid=
took=$(( $(date +%s) - start ))
[ "$took" -le 15 ] || echo "the stop took $took s"
wait "$hang" "$hang2" "$hang3"
hang= hang2= hang3=
# Answered with an error, or closed: not left waiting.
echo "hang requests ended with $(cat "$work/hang.code") $(cat "$work/hang2.code")"
echo "hang method page ended with $(cat "$work/hang3.code")"
grep -o "asked to abort\|still in the program's handlers" "$work/run.err" | sort -u
echo "webstop run done"
