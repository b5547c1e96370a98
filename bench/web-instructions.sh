#!/usr/bin/env bash
# Instructions a page costs the web server, counted by callgrind: steadier than the rates of
# bench/web-bench.sh on a loaded machine. The server runs the sample application (examples/hello)
# under callgrind; after a warm-up, counting is switched on for a fixed number of requests sent by
# a few keep-alive clients at once, and the count of each thread is divided by the requests. The
# main thread, which runs every language process, is the one that bounds the rate.
# Needs valgrind, curl and a release build (see bench/web-bench.sh):
#   bash bench/web-instructions.sh [build/release/bin] [requests] [clients] [path...]
# The default paths: the page served by a method, /qzblank, then the static file that
# bench/web-bench.sh holds /qzblank against. KEEP=1 keeps the callgrind files
# (one a thread; their folder is printed) for callgrind_annotate.
# Under callgrind the threads take turns, so a scheduling round gathers fewer requests than at
# full speed (about 25 a round under wrk -c64): the main thread's walks over the processes weigh
# more here than there.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
REQUESTS=${2:-1600}
CLIENTS=${3:-32}
shift $(($# < 3 ? $# : 3))
PATHS=("$@")
[ ${#PATHS[@]} -gt 0 ] || PATHS=("/qzaction/web_hello?name=bench" "/qzblank" "/index.html")
WORK=$(mktemp -d)
QZ_PID=
cleanup() {
  if [ -n "$QZ_PID" ]; then
    kill -TERM "$QZ_PID" 2>/dev/null || true
    wait "$QZ_PID" 2>/dev/null || true
  fi
  if [ -n "${KEEP:-}" ]; then echo "callgrind files kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT
PORT=$(python3 -c 'import sys; sys.path.insert(0, "examples"); from sample_run import free_port; print(free_port())')

cp -r examples/hello "$WORK/src"
printf '<preferences><web><standalone_server><configuration ip_address="127.0.0.1"/><options><keep_alive requests_number="100000"/></options></standalone_server></web></preferences>\n' \
  > "$WORK/src/settings.xml"
mkdir "$WORK/app"
"$BIN/qzbuild" "$WORK/src" "$WORK/app/Hello.QZB" >/dev/null
cp -r "$WORK/src/WebFolder" "$WORK/app/"
valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no \
  --callgrind-out-file="$WORK/cg.out" "$BIN/qzdeskrun" --web "$PORT" "$WORK/app/Hello.QZB" > "$WORK/qz.log" 2>&1 &
QZ_PID=$!
for _ in $(seq 1 600); do
  grep -q "web server listening" "$WORK/qz.log" && break
  sleep 0.2
done
grep -q "web server listening" "$WORK/qz.log" || { echo "the server did not start:"; tail -n 20 "$WORK/qz.log"; exit 1; }

# Each client sends its share of the requests over one kept-alive connection.
send() {  # PATH COUNT
  local config="$WORK/urls" per=$(($2 / CLIENTS))
  for _ in $(seq 1 "$per"); do printf 'url = "http://127.0.0.1:%s%s"\noutput = "/dev/null"\n' "$PORT" "$1"; done > "$config"
  for _ in $(seq 1 "$CLIENTS"); do curl -s --max-time 600 -K "$config" & done
  wait $(jobs -p | grep -v "^$QZ_PID\$") 2>/dev/null || true
}
# The threads' totals of the last dump, one line each: thread number, instructions.
totals() {
  for f in "$WORK"/cg.out*-[0-9]*; do
    [ -f "$f" ] || continue
    awk -v t="${f##*-}" '/^totals:/ {print t + 0, $2; exit}' "$f"
  done | sort -n
}
for path in "${PATHS[@]}"; do
  page=$(curl -s --max-time 60 "http://127.0.0.1:$PORT$path")
  [ -n "$page" ] || { echo "no answer for $path"; exit 1; }
  send "$path" "$((CLIENTS * 20))"  # warm-up: caches, pools and the route of every I/O thread
  rm -f "$WORK"/cg.out*
  callgrind_control -z "$QZ_PID" >/dev/null 2>&1
  callgrind_control -i on "$QZ_PID" >/dev/null 2>&1
  send "$path" "$REQUESTS"
  callgrind_control -i off "$QZ_PID" >/dev/null 2>&1
  callgrind_control -d "$QZ_PID" >/dev/null 2>&1
  sleep 1
  sent=$(( REQUESTS / CLIENTS * CLIENTS ))
  echo "$path: $sent requests, $CLIENTS clients; instructions a request, by thread (1 is the main thread):"
  totals | awk -v n="$sent" '$2 > 0 { all += $2; printf "  thread %2d %12.0f\n", $1, $2 / n } END { printf "  all       %12.0f\n", all / n }'
done
