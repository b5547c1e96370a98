#!/usr/bin/env bash
# Serves the sample's pages, asks for the page whose method never ends, then stops the run with
# SIGTERM: the stop waits for that request only its time, has the web process answering it
# abort, and the run ends, the request answered or closed instead of hanging.
#   webstop_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -uo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/webstop-run-XXXXXX)
pid= hang=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; [ -n "$hang" ] && kill "$hang" 2>/dev/null; rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/WebStop.QZB" >/dev/null || exit 1
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$qzdeskrun" "$work/WebStop.QZB" --data "$work/WebStop.QZD" --web "$port" >"$work/run.out" 2>"$work/run.err" &
pid=$!
for _ in $(seq 1 300); do curl -s -m 5 "http://127.0.0.1:$port/ready" >"$work/ready.html" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/ready.html" || { echo "the server did not answer"; cat "$work/run.err"; exit 1; }
echo "ready answered"
curl -s -m 60 -o "$work/hang.html" -w '%{http_code}\n' "http://127.0.0.1:$port/hang" >"$work/hang.code" 2>/dev/null &
hang=$!
sleep 1
start=$(date +%s)
kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "SIGTERM did not end the run"; cat "$work/run.err"; exit 1; fi
wait "$pid"
echo "status $?"
pid=
took=$(( $(date +%s) - start ))
[ "$took" -le 30 ] || echo "the stop took $took s"
wait "$hang"
hang=
# Answered with an error, or closed: not left waiting.
echo "hang request ended with $(cat "$work/hang.code")"
grep -o "asked to abort\|still in the program's handlers" "$work/run.err" | sort -u
echo "webstop run done"
