#!/usr/bin/env bash
# The web server under wrk over loopback, next to nginx serving the same static file, in one run;
# a SOAP call of a published method next to a page a method serves; and that page next to a
# Node.js handler doing the same work. Prints requests per second and the ratios. Needs wrk, nginx
# and node (QZ_BENCH_TOOLS=1 bash
# scripts/install-deps) and a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/web-bench.sh [build/release/bin] [seconds]
# Figures of past runs, with the build and the machine they ran on: bench/web-bench.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
SECONDS_EACH=${2:-10}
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

rate() {  # URL [wrk options]
  local url=$1
  shift
  wrk -t2 -c64 -d"${SECONDS_EACH}s" "$@" "$url" | awk '/Requests\/sec/ {print $2}'
}
nginx_static=$(rate "http://127.0.0.1:$NGINX_PORT/index.html")
qz_static=$(rate "http://127.0.0.1:$QZ_PORT/index.html")
qz_method=$(rate "http://127.0.0.1:$QZ_PORT/qzaction/web_hello?name=bench")
qz_blank=$(rate "http://127.0.0.1:$QZ_PORT/qzblank")
node_method=$(rate "http://127.0.0.1:$NODE_PORT/qzaction/web_hello?name=bench")
# The call must answer the sum, else the rate would time faults.
curl -s -H 'Content-Type: text/xml; charset=UTF-8' --data-binary "$ENVELOPE" "http://127.0.0.1:$QZ_PORT/QZSOAP/" |
  grep -q '>6.5</Quaz_arg0>' || { echo "the SOAP call does not answer 6.5"; exit 1; }
qz_soap=$(rate "http://127.0.0.1:$QZ_PORT/QZSOAP/" -s "$WORK/soap.lua")
printf '%-34s %12s\n' "nginx, static index.html" "$nginx_static"
printf '%-34s %12s\n' "qzdeskrun, static index.html" "$qz_static"
printf '%-34s %12s\n' "qzdeskrun, /qzblank" "$qz_blank"
printf '%-34s %12s\n' "qzdeskrun, page served by a method" "$qz_method"
printf '%-34s %12s\n' "qzdeskrun, SOAP call of a method" "$qz_soap"
printf '%-34s %12s\n' "Node.js, the same page" "$node_method"
awk -v q="$qz_static" -v n="$nginx_static" -v m="$qz_method" -v s="$qz_soap" -v b="$qz_blank" -v j="$node_method" 'BEGIN {
  printf "static ratio qzdeskrun/nginx: %.2f (target at least 0.50)\n", q / n
  printf "/qzblank / static: %.2f (target at least 1.00)\n", b / q
  printf "method page / static: %.3f\n", m / q
  printf "method page / Node.js: %.2f (target at least 1.00)\n", m / j
  printf "SOAP call / method page: %.3f\n", s / m
}'
