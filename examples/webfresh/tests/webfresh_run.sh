#!/usr/bin/env bash
# Serves the sample's page to requests one after another, each answered by a process of its own
# that leaves its variables, error method, selection, set, named selection and an open
# transaction changed: every answer must be the first one, and the processes' contexts must have
# been reused.
#   webfresh_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -uo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/webfresh-run-XXXXXX)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$qzbuild" "$sample" "$work/WebFresh.QZB" >/dev/null || exit 1
port=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from sample_run import free_port; print(free_port())' "$(dirname "$0")/../..")
# The program says at its quit how many ended processes' contexts served later ones.
QZ_REPORT_CONTEXT_REUSE=1 "$qzdeskrun" "$work/WebFresh.QZB" --data "$work/WebFresh.QZD" --web "$port" >"$work/run.out" 2>"$work/run.err" &
pid=$!
url="http://127.0.0.1:$port/qzaction/web_state"
for _ in $(seq 1 300); do curl -s -m 5 -o "$work/first.txt" "$url" 2>/dev/null && [ -s "$work/first.txt" ] && break; sleep 0.1; done
[ -s "$work/first.txt" ] || { echo "the server did not answer"; cat "$work/run.err"; exit 1; }
echo "first: $(cat "$work/first.txt")"
# Enough for the processes of the first requests to have ended and their contexts to serve the next.
for i in $(seq 1 12); do
  query=
  [ $((i % 3)) = 0 ] && query="?own"
  curl -s -m 10 "$url$query" >"$work/answer.txt"
  cmp -s "$work/first.txt" "$work/answer.txt" || echo "request $i found: $(cat "$work/answer.txt")"
done
echo "twelve more answered"
kill -TERM "$pid"
wait "$pid"
echo "status $?"
pid=
# The answers above prove the reset only if the contexts were reused.
reused=$(sed -n 's/^qzdeskrun: \([0-9]*\) language contexts reused$/\1/p' "$work/run.err" | head -n 1)
if [ -n "$reused" ] && [ "$reused" -ge 1 ]; then echo "contexts reused"; else echo "no context was reused"; fi
echo "webfresh run done"
