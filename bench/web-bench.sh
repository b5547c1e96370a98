#!/usr/bin/env bash
# The web server under wrk over loopback, next to nginx serving the same static file; a SOAP call
# of a published method next to a page a method serves; and that page next to a Node.js handler
# doing the same work. Timed in rounds, it prints the medians of the rounds: requests a second,
# and ratios each taken within a round. Needs wrk, nginx and node (QZ_BENCH_TOOLS=1 bash
# scripts/install-deps) and a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/web-bench.sh [build/release/bin] [seconds] [rounds]   (QZ_WRK_THREADS: wrk's threads)
# Figures of past runs, with the build and the machine they ran on: bench/web-bench.txt. The
# instructions a page costs each thread, steadier on a loaded machine: bench/web-instructions.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
SECONDS_EACH=${2:-5}
ROUNDS=${3:-3}
WORK=$(mktemp -d)
NGINX_PID= QZ_PID= NODE_PID=
cleanup() {
  # Every step runs whatever the one before answered (errexit would leave nginx running); a
  # program that failed at its quit is told.
  local status=0
  if [ -n "$QZ_PID" ]; then
    kill -TERM "$QZ_PID" 2>/dev/null || true
    wait "$QZ_PID" 2>/dev/null || status=$?
    [ "$status" = 0 ] || { echo "qzdeskrun ended with status $status:"; tail -n 40 "$WORK/qz.log"; }
  fi
  if [ -n "$NODE_PID" ]; then
    kill -TERM "$NODE_PID" 2>/dev/null || true
    wait "$NODE_PID" 2>/dev/null || true
  fi
  if [ -n "$NGINX_PID" ]; then
    kill -QUIT "$NGINX_PID" 2>/dev/null || true
    wait "$NGINX_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
# The samples' port chooser: outside the range handed to outgoing connections, so a port freed
# here is not taken by a client meanwhile.
free_port() { python3 -c 'import sys; sys.path.insert(0, "examples"); from sample_run import free_port; print(free_port())'; }
QZ_PORT=$(free_port)
NGINX_PORT=$(free_port)
NODE_PORT=$(free_port)

cp -r examples/hello "$WORK/src"
printf '<preferences><web><standalone_server><configuration ip_address="127.0.0.1"/><options><keep_alive requests_number="100000"/></options></standalone_server></web></preferences>\n' \
  > "$WORK/src/settings.xml"
# A published method for the SOAP calls, and the envelope wrk posts to it.
cat > "$WORK/src/methods/soap_add.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare real($0;$1;$2)
$0:=$1+$2
M
ENVELOPE='<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><m:soap_add xmlns:m="urn:bench"><Quaz_arg1>2.5</Quaz_arg1><Quaz_arg2>4</Quaz_arg2></m:soap_add></s:Body></s:Envelope>'
cat > "$WORK/soap.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "text/xml; charset=UTF-8"
wrk.headers["SOAPAction"] = '"A_WebService#soap_add"'
wrk.body = [[$ENVELOPE]]
LUA
mkdir "$WORK/app"
"$BIN/qzbuild" "$WORK/src" "$WORK/app/Hello.QZB"
cp -r "$WORK/src/WebFolder" "$WORK/app/"
"$BIN/qzdeskrun" --web "$QZ_PORT" "$WORK/app/Hello.QZB" > "$WORK/qz.log" 2>&1 &
QZ_PID=$!

cat > "$WORK/nginx.conf" <<NGINX
daemon off;
worker_processes auto;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  include /etc/nginx/mime.types;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/app/WebFolder;
  }
}
NGINX
nginx -c "$WORK/nginx.conf" &
NGINX_PID=$!
# web_hello's work in a plain Node.js http handler: the name of the query, the city of a posted
# form, the greeting in upper case.
cat > "$WORK/hello.js" <<'JS'
const http = require("http");
http.createServer((req, res) => {
  let body = "";
  req.on("data", (chunk) => { body += chunk; });
  req.on("end", () => {
    const url = req.url;
    const at = url.indexOf("?");
    const query = at >= 0 ? url.substring(at + 1) : "";
    let name = "nobody";
    const n = query.indexOf("name=");
    if (n >= 0) {
      name = query.substring(n + 5);
      const end = name.indexOf("&");
      if (end >= 0) name = name.substring(0, end);
    }
    let city = "somewhere";
    for (const pair of body.split("&")) {
      const eq = pair.indexOf("=");
      if (eq > 0 && pair.substring(0, eq) === "city") { city = decodeURIComponent(pair.substring(eq + 1)); break; }
    }
    res.writeHead(200, {"Content-Type": "text/html; charset=UTF-8"});
    res.end("<html><body><p>Hello, " + name.toUpperCase() + "! Greetings to " + city + ".</p></body></html>");
  });
}).listen(Number(process.argv[2]), "127.0.0.1");
JS
node "$WORK/hello.js" "$NODE_PORT" &
NODE_PID=$!
for _ in $(seq 1 100); do
  grep -q "web server listening" "$WORK/qz.log" && curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/index.html" &&
    curl -s -o /dev/null "http://127.0.0.1:$NODE_PORT/" && break
  sleep 0.1
done
# Both pages must say the same, else the rates would compare different work.
qz_page=$(curl -s "http://127.0.0.1:$QZ_PORT/qzaction/web_hello?name=bench")
node_page=$(curl -s "http://127.0.0.1:$NODE_PORT/qzaction/web_hello?name=bench")
[ "$qz_page" = "$node_page" ] || { echo "the Node.js page differs: '$node_page' against '$qz_page'"; exit 1; }

# wrk's threads (QZ_WRK_THREADS, 8 by default): with two, wrk itself was the limit at about
# 200,000 requests a second (its threads 87% busy), so nginx, the static file and the blank page
# all read as wrk's rate and their ratios as noise.
WRK_THREADS=${QZ_WRK_THREADS:-8}
rate() {  # URL [wrk options]
  local url=$1
  shift
  wrk -t"$WRK_THREADS" -c64 -d"${SECONDS_EACH}s" "$@" "$url" | awk '/Requests\/sec/ {print $2}'
}
# The call must answer the sum, else the rate would time faults.
curl -s -H 'Content-Type: text/xml; charset=UTF-8' --data-binary "$ENVELOPE" "http://127.0.0.1:$QZ_PORT/QZSOAP/" |
  grep -q '>6.5</Quaz_arg0>' || { echo "the SOAP call does not answer 6.5"; exit 1; }
# The pages are timed in rounds, those compared one right after the other: a shared machine's
# load moves every rate from one minute to the next, so each ratio is taken within a round and
# the median of the rounds printed.
# Every other round times each pair in the other order.
rows=()
for round in $(seq 1 "$ROUNDS"); do
  if [ $((round % 2)) = 1 ]; then
    nginx_static=$(rate "http://127.0.0.1:$NGINX_PORT/index.html")
    qz_static=$(rate "http://127.0.0.1:$QZ_PORT/index.html")
    qz_blank=$(rate "http://127.0.0.1:$QZ_PORT/qzblank")
    qz_method=$(rate "http://127.0.0.1:$QZ_PORT/qzaction/web_hello?name=bench")
    node_method=$(rate "http://127.0.0.1:$NODE_PORT/qzaction/web_hello?name=bench")
  else
    qz_blank=$(rate "http://127.0.0.1:$QZ_PORT/qzblank")
    qz_static=$(rate "http://127.0.0.1:$QZ_PORT/index.html")
    nginx_static=$(rate "http://127.0.0.1:$NGINX_PORT/index.html")
    node_method=$(rate "http://127.0.0.1:$NODE_PORT/qzaction/web_hello?name=bench")
    qz_method=$(rate "http://127.0.0.1:$QZ_PORT/qzaction/web_hello?name=bench")
  fi
  qz_soap=$(rate "http://127.0.0.1:$QZ_PORT/QZSOAP/" -s "$WORK/soap.lua")
  rows+=("$nginx_static $qz_static $qz_blank $qz_method $node_method $qz_soap")
done
printf '%s\n' "${rows[@]}" | awk -v rounds="$ROUNDS" '
function median(values, n,    i, j, t) {
  for (i = 2; i <= n; ++i)
    for (j = i; j > 1 && values[j - 1] > values[j]; --j) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
  return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
}
# Fields: nginx, static, /qzblank, method page, Node.js, SOAP.
{ for (f = 1; f <= 6; ++f) rate[f, NR] = $f
  ratio[1, NR] = $2 / $1; ratio[2, NR] = $3 / $2; ratio[3, NR] = $4 / $2; ratio[4, NR] = $4 / $5; ratio[5, NR] = $6 / $4 }
END {
  split("nginx, static index.html|qzdeskrun, static index.html|qzdeskrun, /qzblank|qzdeskrun, page served by a method|Node.js, the same page|qzdeskrun, SOAP call of a method", names, "|")
  printf "medians of %d rounds\n", NR
  for (f = 1; f <= 6; ++f) { for (r = 1; r <= NR; ++r) v[r] = rate[f, r]; printf "%-34s %12.2f\n", names[f], median(v, NR) }
  split("static ratio qzdeskrun/nginx: %.2f (target at least 0.50)|/qzblank / static: %.2f (target at least 1.00)|method page / static: %.3f|method page / Node.js: %.2f (target at least 1.00)|SOAP call / method page: %.3f", formats, "|")
  for (k = 1; k <= 5; ++k) {
    for (r = 1; r <= NR; ++r) v[r] = ratio[k, r]
    printf formats[k], median(v, NR)
    line = ""
    for (r = 1; r <= NR; ++r) line = line sprintf(" %.2f", ratio[k, r])
    printf "   rounds:%s\n", line
  }
}'
