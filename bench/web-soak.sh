#!/usr/bin/env bash
# The web server's memory under a soak where one request in six saves a record (the others: the
# static file twice, a method page, a page with tags, a session's counter), wrk without cookies
# so that each method request starts a session. Prints the resident memory every 10 s (with the
# connections to the data file in parentheses), the rate,
# and the records saved. With CACHE_MB the data cache is fixed at that size (database/cache
# size_fixed), else the default adaptive one. Needs wrk (QZ_BENCH_TOOLS=1 bash scripts/install-deps).
#   bash bench/web-soak.sh [build/release-test/bin] [seconds] [CACHE_MB] [page]
# The page that saves counts its table's records first (Records in table) unless page is "plain".
# Figures of past runs: bench/web-soak.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release-test/bin}
SECONDS_ALL=${2:-180}
CACHE_MB=${3:-}
PAGE=${4:-count}
WORK=$(mktemp -d)
QZ_PID= WRK_PID=
cleanup() {
  [ -z "$WRK_PID" ] || kill "$WRK_PID" 2>/dev/null || true
  if [ -n "$QZ_PID" ]; then
    kill -TERM "$QZ_PID" 2>/dev/null || true
    wait "$QZ_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap "exit 1" INT TERM
PORT=$(python3 -c 'import sys; sys.path.insert(0, "examples"); from sample_run import free_port; print(free_port())')

cp -r examples/hello "$WORK/src"
python3 - "$WORK/src/structure.xml" <<'PY'
import sys
path = sys.argv[1]
text = open(path).read().replace("  <relation ", '  <table name="Visit">\n    <field name="who" type="10" limiting_length="40"/>\n'
                                  '    <field name="n" type="4"/>\n  </table>\n  <relation ', 1)
open(path, "w").write(text)
PY
number='Records in table([Visit])'
[ "$PAGE" != plain ] || number='Milliseconds'
cat > "$WORK/src/methods/web_save.txt" <<M
//%attributes = {"publishedWeb":true}
CREATE RECORD([Visit])
[Visit]who:="soak"
[Visit]n:=$number
SAVE RECORD([Visit])
Send web text("saved";"text/plain")
M
cache=""
[ -z "$CACHE_MB" ] || cache="<database><cache adaptative=\"false\" size_fixed=\"$CACHE_MB\"/></database>"
printf '<preferences>%s<web><standalone_server><configuration ip_address="127.0.0.1"/><options><keep_alive requests_number="100000"/></options></standalone_server></web></preferences>\n' \
  "$cache" > "$WORK/src/settings.xml"
cat > "$WORK/mix.lua" <<'L'
local paths = {"/index.html", "/qzaction/web_hello?name=soak", "/invoices.shtml", "/qzaction/web_count", "/index.html", "/qzaction/web_save"}
local i = 0
request = function()
  i = i + 1
  return wrk.format("GET", paths[(i % #paths) + 1])
end
L
mkdir "$WORK/app"
"$BIN/qzbuild" "$WORK/src" "$WORK/app/Hello.QZB" >/dev/null
cp -r "$WORK/src/WebFolder" "$WORK/app/"
QZ_DISPLAY=headless "$BIN/qzdeskrun" --web "$PORT" "$WORK/app/Hello.QZB" > "$WORK/qz.log" 2>&1 &
QZ_PID=$!
for _ in $(seq 1 100); do grep -q "serving the web" "$WORK/qz.log" && break; sleep 0.2; done
[ "$(curl -s "http://127.0.0.1:$PORT/qzaction/web_save")" = saved ] || { echo "the page does not save"; exit 1; }
# The resident memory, and the program's connections to the data file (one descriptor each).
rss() {
  awk '/VmRSS/ {printf "%.0f MB", $2 / 1024}' "/proc/$QZ_PID/status"
  printf ' (%d)' "$(find "/proc/$QZ_PID/fd" -lname "$WORK/app/Hello.QZD" 2>/dev/null | wc -l)"
}
wrk -t4 -c32 -d"${SECONDS_ALL}s" -s "$WORK/mix.lua" "http://127.0.0.1:$PORT/" > "$WORK/wrk.log" 2>&1 &
WRK_PID=$!
line="0 s $(rss)"
for t in $(seq 10 10 "$SECONDS_ALL"); do
  sleep 10
  line="$line, $t s $(rss)"
done
wait "$WRK_PID" || true
WRK_PID=
echo "$line"
errors=$(awk '/Non-2xx/ {print ", " $NF " not 2xx"}' "$WORK/wrk.log")
echo "cache ${CACHE_MB:-adaptive}${CACHE_MB:+ MB fixed}, page $PAGE: $(awk '/Requests\/sec/ {print $2}' "$WORK/wrk.log") requests a second$errors, \
data file $(du -k "$WORK/app/Hello.QZD" | cut -f1) KB"
