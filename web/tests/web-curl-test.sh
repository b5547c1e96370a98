#!/usr/bin/env bash
# End to end: the sample application served by a running qzdeskrun on loopback, asked with curl.
#   web-curl-test.sh QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER
set -u
QZBUILD=$1 QZDESKRUN=$2 SAMPLE=$3 WORK=$4
EXAMPLES=$(cd "$(dirname "$0")/../../examples" && pwd)
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
failures=0
SERVER_PID=
cleanup() { [ -n "$SERVER_PID" ] && kill -KILL "$SERVER_PID" 2>/dev/null; }
trap cleanup EXIT

free_port() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from sample_run import free_port; print(free_port())' "$EXAMPLES"; }
expect() {  # name expected actual
  if [ "$2" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
expect_in() {  # name needle haystack
  case "$3" in *"$2"*) echo "ok   $1" ;; *) echo "FAIL $1: [$2] not in [$3]"; failures=$((failures + 1)) ;; esac
}
expect_not_in() {
  case "$3" in *"$2"*) echo "FAIL $1: [$2] found in [$3]"; failures=$((failures + 1)) ;; *) echo "ok   $1" ;; esac
}

# An application folder from the sample: settings (loopback, ports, limits) and optional users
# and authentication method. build_app NAME PASSWORD_KIND WITH_USERS WITH_METHOD [SESSIONS]
build_app() {
  local name=$1 kind=$2 users=$3 method=$4 sessions=${5:-true} processes=100
  [ "$sessions" = true ] || processes=10
  processes=${6:-$processes}
  local connections=${7:-1024}
  rm -rf "src-$name" "$name" && cp -r "$SAMPLE" "src-$name" && mkdir "$name"
  PORT=$(free_port)
  SSL_PORT=$(free_port)
  cat > "src-$name/settings.xml" <<XML
<preferences><web><standalone_server>
<configuration ip_address="127.0.0.1" port_number="$PORT" https_port_number="$SSL_PORT" allow_ssl="true" automatic_session_management="$sessions"/>
<options><web_processes max_concurrent="$processes"/><keep_alive with_keep_alive="true" requests_number="200" timeout="15"/>
<web_passwords kind="$kind" with_qz_passwords="true" generic_web_user="1"/>
<limits max_request_size="102400" max_connections="$connections"/></options>
</standalone_server></web></preferences>
XML
  if [ "$users" = yes ]; then
    printf '<users>\n<user name="alice" password="secret"/>\n</users>\n' > "src-$name/users.xml"
  fi
  if [ "$method" = yes ]; then
    printf '// Accepts alice whatever the password it is told about, and counts its refusals.\n$0:=($5="alice")\nIf ($5#"alice")\n<>vRefusals:=<>vRefusals+1\nEnd if\n' > "src-$name/database-methods/onWebAuthentication.txt"
  fi
  printf '//%%attributes = {"publishedWeb":true}\nSend web text(String(Count processes);"text/plain")\n' > "src-$name/methods/web_processes.txt"
  printf '//%%attributes = {"publishedWeb":true}\nSend web text(String(<>vRefusals);"text/plain")\n' > "src-$name/methods/web_refusals.txt"
  cat > "src-$name/methods/web_body.txt" <<'M'
//%attributes = {"publishedWeb":true}
Web request body($text)
$0:=$text
M
  # Ends its session three seconds after it began: a request of the session sent meanwhile waits for it.
  printf '//%%attributes = {"publishedWeb":true}\nDelay process(Current process;180)\nweb_logout\n' > "src-$name/methods/web_slow_logout.txt"
  printf '<html><body><p><!--#QZHTML web_body--></p></body></html>\n' > "src-$name/WebFolder/inject.shtml"
  printf '<html><body><!--#QZINCLUDE ../secret.txt--></body></html>\n' > "src-$name/WebFolder/escape.shtml"
  printf '<p><!--#QZVAR Invoice_total(2;3)--></p>\n' > "src-$name/WebFolder/unpublished.shtml"
  # Web services: a sum, a greeting with outputs in process variables, a method that answers a
  # fault, all read from their declarations.
  cat > "src-$name/methods/soap_add.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare real($0;$1;$2)
$0:=$1+$2
M
  cat > "src-$name/methods/soap_greet.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare text($1)
Web service declaration($1;Is text;1;"name")
Web service declaration(vGreeting;Is text;2;"greeting")
Web service declaration(vLetters;Is text array;2;"letters")
vGreeting:="Hello, "+$1+"!"
Text array(vLetters;0)
For ($i;1;Length($1))
  Append to array(vLetters;Substring($1;$i;1))
End for
M
  # XML arguments: one as a DOM element reference, one as text.
  cat > "src-$name/methods/soap_xml.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare text($0;$1;$2)
Web service declaration($1;37;1;"order")
Web service declaration($2;36;1;"note")
$item:=First XML child($1;$name;$value)
Get XML attribute($item;"qty";$quantity)
$0:=$name+"="+$value+" x"+$quantity+" | "+$2
Close XML document($1)
M
  cat > "src-$name/methods/soap_refuse.txt" <<'M'
//%attributes = {"publishedSoap":true}
If (Is web service request)
  Set web service fault(1;"Nothing to refuse but this.")
End if
M
  # Results given as XML text: one that parses, one that does not, an empty one, one declared in
  # UTF-16, one led by a style sheet.
  cat > "src-$name/methods/soap_page.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare text($0;$1)
Web service declaration($0;36;2;"page")
Case of
  : ($1="broken")
    $0:="<p>unclosed <b>bold</p>"
  : ($1="empty")
    $0:=""
  : ($1="utf16")
    $0:="<?xml version=\"1.0\" encoding=\"UTF-16\"?><p>été</p>"
  : ($1="styled")
    $0:="<?xml-stylesheet href=\"a.xsl\" type=\"text/xsl\"?><p>styled</p>"
  Else
    $0:="<?xml version=\"1.0\"?><p>"+$1+" &amp; more</p>"
End case
M
  # A method whose text a web method changes while the server runs: the web services follow.
  cat > "src-$name/methods/soap_echo.txt" <<'M'
//%attributes = {"publishedSoap":true,"publishedWsdl":true}
Declare text($0;$1)
$0:=$1
M
  cat > "src-$name/methods/web_retype.txt" <<'M'
//%attributes = {"publishedWeb":true}
$cr:=Character(13)
Set method text("soap_echo";"//%attributes = {\"publishedSoap\":true,\"publishedWsdl\":true}"+$cr+"Declare longint($0;$1)"+$cr+"$0:=$1*2")
Send web text("retyped";"text/plain")
M
  # The WSDL documents a method by its design comment.
  printf 'Set method comments("soap_add";"Adds two numbers, <b>rounded</b>")\n<>vRefusals:=0\n' >> "src-$name/database-methods/onStartup.txt"
  "$QZBUILD" "src-$name" "$name/Hello.QZB" || { echo "FAIL qzbuild $name"; exit 1; }
  cp -r "src-$name/WebFolder" "$name/"
  head -c 5000 /dev/zero | tr '\0' 'x' > "$name/WebFolder/big.txt"
  echo "TOPSECRET" > "$name/secret.txt"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$name/key.pem" -out "$name/cert.pem" -days 1 \
    -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
}

start_server() {  # NAME
  "$QZDESKRUN" --web "$PORT" "$1/Hello.QZB" > "$1.log" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 1 600); do
    grep -q "web server listening" "$1.log" && return 0
    kill -0 "$SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL the server of $1 did not start:"; cat "$1.log"; exit 1
}

stop_server() {  # NAME
  kill -TERM "$SERVER_PID"
  wait "$SERVER_PID"
  local status=$?
  SERVER_PID=
  expect "$1: exit status after SIGTERM" 0 "$status"
  expect_in "$1: ordered quit stops the server" "stopping the web server" "$(cat "$1.log")"
  expect_in "$1: ordered quit runs onExit" "Goodbye." "$(cat "$1.log")"
}

URL() { echo "http://127.0.0.1:$PORT$1"; }

# --- the sample application, no passwords -------------------------------------------------------
build_app sample 0 no no
start_server sample

size=$(stat -c %s sample/WebFolder/index.html)
expect "static file: status, type and length" "200 text/html; charset=UTF-8 $size" \
  "$(curl -s -o /dev/null -w '%{http_code} %{content_type} %{size_download}' "$(URL /index.html)")"
expect_in "static file: Content-Length header" "Content-Length: $size" "$(curl -s -D - -o /dev/null "$(URL /index.html)" | tr -d '\r')"
expect_in "method: query parameter and posted field" "Hello, ADA! Greetings to Paris." \
  "$(curl -s -d city=Paris "$(URL '/qzaction/web_hello?name=ada')")"
expect_in "method: no posted field" "Hello, ADA! Greetings to somewhere." "$(curl -s "$(URL '/qzaction/web_hello?name=ada')")"
page=$(curl -s "$(URL /invoices.shtml)")
expect_in "page with tags: a value" "Hello, INVOICES!" "$page"
expect_in "page with tags: a formula" "holds 7 invoices; they come to 1344 in all" "$page"
expect_in "page with tags: a loop over the selection" "<li>Invoice 1: 48</li>
<li>Invoice 2: 96</li>" "$page"
expect "page with tags: one line per record" "7" "$(grep -c '<li>Invoice' <<< "$page")"
expect_in "page with tags: the true branch" "More than two customers." "$page"
expect_not_in "page with tags: not the false branch" "Two customers or fewer" "$page"
expect "/qzblank: the 54-byte body" "200 54 <html><head><title></title></head><body></body></html>" \
  "$(curl -s -w '%{http_code} %{size_download} ' -o blank.out "$(URL /qzblank)"; cat blank.out)"
urls=(); for _ in $(seq 1 100); do urls+=(-o /dev/null "$(URL /qzblank)"); done
expect "100 requests on one keep-alive connection" "100 1" \
  "$(curl -s -w '%{http_code} %{num_connects}\n' "${urls[@]}" | awk '{n++; c+=$2} $1==200 {ok++} END {print ok, c}')"
expect "HTTPS with the generated certificate" "200 54" \
  "$(curl -s --cacert sample/cert.pem -o /dev/null -w '%{http_code} %{size_download}' "https://localhost:$SSL_PORT/qzblank")"
expect "HTTPS refuses TLS 1.1" "fail" \
  "$(curl -s --cacert sample/cert.pem --tls-max 1.1 -o /dev/null "https://localhost:$SSL_PORT/qzblank" && echo pass || echo fail)"
# TLS 1.2 suites: ephemeral key exchanges with authenticated encryption only.
suite() { echo | timeout 20 openssl s_client -connect "127.0.0.1:$SSL_PORT" -tls1_2 -cipher "$1" 2>&1 | sed -n 's/.*, Cipher is //p' | head -1; }
expect "HTTPS refuses static RSA (no forward secrecy)" "(NONE)" "$(suite AES128-GCM-SHA256)"
expect "HTTPS refuses CBC" "(NONE)" "$(suite ECDHE-RSA-AES128-SHA)"
expect "HTTPS takes ECDHE with GCM" "ECDHE-RSA-AES128-GCM-SHA256" "$(suite ECDHE-RSA-AES128-GCM-SHA256)"
expect "a session across three requests" "1 2 3" \
  "$(for _ in 1 2 3; do curl -s -c jar -b jar "$(URL /qzaction/web_count)"; echo -n ' '; done | sed 's/ $//')"
cookie=$(curl -s -D - -o /dev/null "$(URL /qzaction/web_count)" | tr -d '\r' | grep -i '^Set-Cookie: ROZIZ=')
expect_in "the session cookie is HttpOnly and SameSite" "; HttpOnly; SameSite=Lax" "$cookie"
expect_not_in "... and not Secure over plain HTTP" "Secure" "$cookie"
expect_in "over HTTPS the session cookie is Secure" "; Secure; HttpOnly; SameSite=Lax" \
  "$(curl -s --cacert sample/cert.pem -D - -o /dev/null "https://localhost:$SSL_PORT/qzaction/web_count" | tr -d '\r' | grep -i '^Set-Cookie: ROZIZ=')"
old=$(awk '$6=="ROZIZ" {print $7}' jar)
curl -s -c jar -b jar "$(URL /qzaction/web_logout)" > /dev/null
reply=$(curl -s -D headers.out -H "Cookie: ROZIZ=$old" "$(URL /qzaction/web_count)")
expect "an ended session is not served again" "1" "$reply"
expect_not_in "an ended session gets a new session id" "ROZIZ=$old;" "$(cat headers.out)"
rm -f jar && curl -s -c jar "$(URL /qzaction/web_count)" > /dev/null
curl -s -b jar -o slow.out "$(URL /qzaction/web_slow_logout)" &
slow=$!
sleep 0.5
expect "a request queued for a session that its running request ends is served by it" "200 2" \
  "$(curl -s -b jar -w ' %{http_code}' "$(URL /qzaction/web_count)" | awk '{print $2, $1}')"
wait "$slow"
expect "... and the request that ended it is answered" "Goodbye." "$(cat slow.out)"
expect "... and the session has ended after both" "1" "$(curl -s -b jar "$(URL /qzaction/web_count)")"
# Connections go to the I/O threads in turn, at most eight of them: of eight more connections of the
# session opened while its request runs, one at least is served by that request's thread.
rm -f jar && curl -s -c jar "$(URL /qzaction/web_count)" > /dev/null
curl -s -b jar -o slow.out "$(URL /qzaction/web_slow_logout)" &
slow=$!
sleep 0.5
queued=()
for i in $(seq 1 8); do
  curl -s -b jar -o "queued-$i.out" -w '%{http_code}' "$(URL /qzaction/web_count)" > "queued-$i.code" &
  queued+=($!)
done
wait "${queued[@]}" "$slow"
expect "eight connections of a session whose request runs are all answered, one after another" \
  "200 200 200 200 200 200 200 200 / 2 3 4 5 6 7 8 9" \
  "$(for i in $(seq 1 8); do cat "queued-$i.code"; echo; done | xargs) / $(for i in $(seq 1 8); do cat "queued-$i.out"; echo; done | sort -n | xargs)"
expect "... and the request that runs meanwhile is answered" "Goodbye." "$(cat slow.out)"
expect "a path climbing out of the web folder" "403" \
  "$(curl -s --path-as-is -o /dev/null -w '%{http_code}' "$(URL /../secret.txt)")"
expect "an encoded climb out of the web folder" "403" \
  "$(curl -s --path-as-is -o /dev/null -w '%{http_code}' "$(URL /%2e%2e/secret.txt)")"
escape=$(curl -s "$(URL /escape.shtml)")
expect_not_in "an include outside the web folder" "TOPSECRET" "$escape"
expect_in "an include outside the web folder says so" "QZINCLUDE" "$escape"
unpublished=$(curl -s "$(URL /unpublished.shtml)")
expect_not_in "a page does not run a method that is not published" "7.2" "$unpublished"
expect_in "a page names the formula it could not run" "QZVAR Invoice_total(2;3)" "$unpublished"
inject=$(curl -s -H 'Content-Type: text/plain' --data-binary '<!--#QZVAR 6*7-->' "$(URL /inject.shtml)")
expect_in "a value from the request is not read as tags" "<!--#QZVAR 6*7-->" "$inject"
expect_not_in "a value from the request is not evaluated" "42" "$inject"
expect_not_in "a method's text is not read as tags" "Hello, 2!" \
  "$(curl -s "$(URL '/qzaction/web_hello?name=%3C!--%23QZVAR%201%2B1--%3E')")"
head -c 200000 /dev/zero | tr '\0' 'a' > big.txt
expect "a body over the limit" "413" \
  "$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: text/plain' --data-binary @big.txt "$(URL /qzaction/web_count)")"
expect "the server keeps serving" "200" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzblank)")"
expect "a chunked request body" "Hello, BO! Greetings to Rome." \
  "$(curl -s -H 'Transfer-Encoding: chunked' -d city=Rome "$(URL '/qzaction/web_hello?name=bo')" | sed 's/<[^>]*>//g')"
# Framings a proxy before the server could read otherwise: 400, and the connection closed.
expect "a coding that is not chunked, beside a Content-Length" "400 1" \
  "$(curl -s -o /dev/null -w '%{http_code} %{num_connects}' -H 'Transfer-Encoding: xchunked' -d city=Rome "$(URL /qzaction/web_count)")"
expect "HTTP/1.1 without Host" "400" "$(curl -s -o /dev/null -w '%{http_code}' -H 'Host:' "$(URL /qzblank)")"
smuggled=$(python3 - "$PORT" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(b"POST /qzblank HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked, identity\r\n\r\n"
          b"GET /qzaction/web_hello?name=smuggled HTTP/1.1\r\nHost: a\r\n\r\n")
answer = b""
while True:
    chunk = s.recv(65536)
    if not chunk:
        break
    answer += chunk
print(answer.decode(errors="replace").split("\r\n")[0], "SMUGGLED" in answer.decode(errors="replace"))
PY
)
expect "a body framed as the next request: refused alone, the connection closed" "HTTP/1.1 400 Bad Request False" "$smuggled"
expect_in "a compressed answer" "Content-Encoding: gzip" \
  "$(curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip' "$(URL /big.txt)" | tr -d '\r')"
expect "a compressed answer comes back whole" "5000" "$(curl -s --compressed "$(URL /big.txt)" | wc -c)"
# --- the language command URL ------------------------------------------------------------------
gettime=$(curl -s -D gettime.head -w '\n%{http_code} %{content_type}' "$(URL /QZLANGCMD/gettime)")
expect "GetTime: status and type" "200 application/json; charset=UTF-8" "$(tail -n 1 <<< "$gettime")"
expect "GetTime: exactly the time and the offset" "gmt_offset:int result:str" \
  "$(sed '$d' <<< "$gettime" | python3 -c 'import json, sys; d = json.load(sys.stdin); print(" ".join(k + ":" + type(d[k]).__name__ for k in sorted(d)))')"
expect_in "GetTime: never cached" "Cache-Control: no-cache" "$(tr -d '\r' < gettime.head)"
expect "GetTime: no command is 404" "404" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzlangcmd/)")"
expect "GetTime: another command is 404" "404" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzlangcmd/GetTimes)")"
# --- web services -------------------------------------------------------------------------------
envelope() {  # METHOD ARGUMENTS
  printf '<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
  printf '<m:%s xmlns:m="urn:test">%s</m:%s></s:Body></s:Envelope>' "$1" "$2" "$1"
}
soap() {  # URL BODY [curl options]; SOAP_TYPE: the request's content type
  local url=$1 body=$2
  shift 2
  curl -s -w '\n%{http_code} %{content_type}' -H "Content-Type: ${SOAP_TYPE:-text/xml; charset=UTF-8}" "$@" \
    --data-binary "$body" "$(URL "$url")"
}
wsdl=$(curl -s -D wsdl.head "$(URL /qzwsdl)")
expect_in "WSDL: typed as XML" "Content-Type: text/xml; charset=UTF-8" "$(tr -d '\r' < wsdl.head)"
expect "WSDL: well-formed" "ok" "$(python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.buffer.read()); print("ok")' <<< "$wsdl" 2>&1)"
expect_in "WSDL: an operation per published method" '<operation name="soap_add">' "$wsdl"
expect_in "WSDL: parameters typed from their declarations" '<part name="Quaz_arg1" type="xsd:float"/>' "$wsdl"
expect_in "WSDL: a declared published name" '<part name="name" type="xsd:string"/>' "$wsdl"
expect_in "WSDL: an array output" '<part name="letters" type="tns:ArrayOfstring"/>' "$wsdl"
expect_in "WSDL: the array type, once" 'wsdl:arrayType="xsd:string[]"' "$wsdl"
expect_in "WSDL: the service address" "<soap:address location=\"http://127.0.0.1:$PORT/QZSOAP/\"/>" "$wsdl"
expect_not_in "WSDL: a method offered but not listed" "soap_refuse" "$wsdl"
expect_in "WSDL: a method's comment documents its operation" "<documentation>Adds two numbers, rounded</documentation>" "$wsdl"
if command -v xmllint > /dev/null; then
  expect "WSDL: xmllint reads it" "" "$(xmllint --noout - <<< "$wsdl" 2>&1)"
  expect "WSDL, document style: xmllint reads it" "" "$(curl -s "$(URL /QZWSDL/DOC/)" | xmllint --noout - 2>&1)"
else
  echo "skip xmllint (libxml2-utils) is not installed"
fi
forged=$(curl -s -H 'Host: h"><x' "$(URL /qzwsdl)")
expect_not_in "WSDL: a forged Host field never reaches the document" 'h"><x' "$forged"
expect_in "WSDL: a forged Host field gives the loopback name" "<soap:address location=\"http://localhost:$PORT/QZSOAP/\"/>" "$forged"
# A real client of the document-style WSDL: zeep reads it and calls a published method.
ZEEP_PYTHON=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import zeep' 2>/dev/null; then ZEEP_PYTHON=$candidate; break; fi
done
if [ -n "$ZEEP_PYTHON" ]; then
  expect "zeep: a published method called through /qzwsdl/doc" "6.5" \
    "$("$ZEEP_PYTHON" -c 'import sys, zeep; print(zeep.Client(sys.argv[1]).service.soap_add(2.5, 4))' "$(URL /qzwsdl/doc)" 2>&1 | tail -n 1)"
else
  echo "skip zeep (python3-zeep) is not installed"
fi
doc=$(curl -s "$(URL /QZWSDL/DOC/)")
expect_in "WSDL, document style: request elements" '<element name="soap_add"> ' "$doc"
expect_in "WSDL, document style: its address" "/QZSOAP/DOC\"/>" "$doc"
answer=$(soap /QZSOAP/ "$(envelope soap_add '<Quaz_arg1>2.5</Quaz_arg1><Quaz_arg2>4</Quaz_arg2>')" -H 'SOAPAction: "A_WebService#soap_add"')
expect_in "SOAP: the result of a published method" '<Quaz_arg0 xsi:type="xsd:float">6.5</Quaz_arg0>' "$answer"
expect_in "SOAP: the answer in the request's namespace" '<ns1:soap_addResponse xmlns:ns1="urn:test">' "$answer"
expect_in "SOAP: 1.1 answered as text/xml" "200 text/xml; charset=UTF-8" "$answer"
answer=$(soap /QZSOAP/ "$(envelope soap_greet '<name>&lt;Ada&gt;</name>')")
expect_in "SOAP: an output variable, escaped" '<greeting xsi:type="xsd:string">Hello, &lt;Ada&gt;!</greeting>' "$answer"
expect_in "SOAP: an output array by reference" '<letters href="#ref-1"/>' "$answer"
expect_in "SOAP: the referenced array" '<SOAP-ENC:Array id="ref-1" SOAP-ENC:arrayType="xsd:string[5]"><item1>&lt;</item1>' "$answer"
answer=$(soap /QZSOAP/ "$(envelope soap_xml '<order><purchase><item qty="2">pain &amp; café</item></purchase></order><note><b>vite</b></note>')")
expect_in "SOAP: XML arguments, as a document and as text" '>item=pain &amp; café x2 | &lt;b&gt;vite&lt;/b&gt;<' "$answer"
answer=$(soap /qzsoap/doc "$(envelope soap_greet '<name>Bo</name>')")
expect_in "SOAP, document style: items inline" '<ns1:letters><ns1:item>B</ns1:item>' "$answer"
answer=$(SOAP_TYPE='application/soap+xml; charset=UTF-8; action="urn:soap_add"' \
  soap /QZSOAP/ "$(envelope soap_add '<Quaz_arg1>1</Quaz_arg1><Quaz_arg2>2</Quaz_arg2>')")
expect_in "SOAP 1.2: the result named first" '<rpc:result xmlns:rpc="http://www.w3.org/2003/05/soap-rpc">Quaz_arg0</rpc:result>' "$answer"
expect_in "SOAP 1.2: answered as such" "200 application/soap+xml; charset=UTF-8" "$answer"
faults=(
  "a method not offered as a web service|$(envelope Greeting '<Quaz_arg1>x</Quaz_arg1>')|<faultcode>SOAP-ENV:Client</faultcode>\n\t\t<faultstring>No such function is published on this server.</faultstring>"
  "a fault set by the method|$(envelope soap_refuse '')|<faultstring>Nothing to refuse but this.</faultstring>"
  "a request that is not XML|<s:Envelope><s:Body>|<faultcode>SOAP-ENV:Client</faultcode>"
  "an outside entity|<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><Envelope><Body><m>&x;</m></Body></Envelope>|<faultcode>SOAP-ENV:Client</faultcode>"
  "no call in the body|<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>|<faultstring>Bad Request.</faultstring>"
)
for fault in "${faults[@]}"; do
  IFS='|' read -r what body part <<< "$fault"
  answer=$(soap /QZSOAP/ "$body")
  expect_in "SOAP fault: $what" "$(printf '%b' "$part")" "$answer"
  expect_in "SOAP fault: $what: status 500" "500 text/xml; charset=UTF-8" "$answer"
  expect_not_in "SOAP fault: $what: nothing of the file" "root:" "$answer"
done
expect_in "SOAP fault: an empty request" "No XML was provided." "$(curl -s -X POST "$(URL /qzsoap)")"
answer=$(soap /QZSOAP/ "$(envelope soap_echo '<Quaz_arg1>21</Quaz_arg1>')")
expect_in "SOAP: a method as it was written" '<Quaz_arg0 xsi:type="xsd:string">21</Quaz_arg0>' "$answer"
expect_in "WSDL: its text parameter" '<part name="Quaz_arg1" type="xsd:string"/>' "$(curl -s "$(URL /qzwsdl)" | grep -A2 'soap_echoRequest')"
expect "a web method changes its text" "retyped" "$(curl -s "$(URL /qzaction/web_retype)")"
answer=$(soap /QZSOAP/ "$(envelope soap_echo '<Quaz_arg1>21</Quaz_arg1>')")
expect_in "SOAP: the method as it is now" '>42</Quaz_arg0>' "$answer"
expect_in "WSDL: its parameter as it is now" '<part name="Quaz_arg1" type="xsd:int"/>' "$(curl -s "$(URL /qzwsdl)" | grep -A2 'soap_echoRequest')"
answer=$(soap /QZSOAP/ "$(envelope soap_page '<Quaz_arg1>fine</Quaz_arg1>')")
expect_in "SOAP: an XML result goes in as XML, without its declaration" $'<page xsi:type="xsd:anyType">\n<p>fine &amp; more</p></page>' "$answer"
xml_results=(
  "empty|an empty XML result is an empty element|<page xsi:type=\"xsd:anyType\">\n</page>"
  "utf16|an XML result declared in UTF-16 goes in as its characters|<page xsi:type=\"xsd:anyType\">\n<p>été</p></page>"
  "styled|a style sheet instruction is not taken for the declaration|<page xsi:type=\"xsd:anyType\">\n<?xml-stylesheet href=\"a.xsl\" type=\"text/xsl\"?><p>styled</p></page>"
)
for result in "${xml_results[@]}"; do
  IFS='|' read -r argument what part <<< "$result"
  answer=$(soap /QZSOAP/ "$(envelope soap_page "<Quaz_arg1>$argument</Quaz_arg1>")")
  expect_in "SOAP: $what" "$(printf '%b' "$part")" "$answer"
done
answer=$(soap /QZSOAP/ "$(envelope soap_page '<Quaz_arg1>broken</Quaz_arg1>')")
expect_in "SOAP: an XML result that does not parse gives a fault" "<faultcode>SOAP-ENV:Client</faultcode>" "$answer"
expect_in "SOAP: ... with status 500" "500 text/xml; charset=UTF-8" "$answer"
expect "SOAP: ... and nothing else" "1 0" "$(grep -o '<SOAP-ENV:Envelope' <<< "$answer" | wc -l) $(grep -c 'soap_pageResponse' <<< "$answer")"
if command -v xmllint > /dev/null; then
  expect "SOAP: the fault is well-formed" "" "$(sed '$d' <<< "$answer" | xmllint --noout - 2>&1)"
fi
# 70 KB nested 10,000 deep: a fault from the parse, and the server serves the next request.
deep=$(envelope soap_add "$(printf '<x>%.0s' $(seq 10000))$(printf '</x>%.0s' $(seq 10000))")
answer=$(soap /QZSOAP/ "$deep")
expect_in "SOAP fault: 10,000 levels of nesting" "nested deeper than 1000 levels" "$answer"
expect_in "SOAP fault: 10,000 levels of nesting: status 500" "500 text/xml; charset=UTF-8" "$answer"
answer=$(soap /QZSOAP/ "$(envelope soap_add '<Quaz_arg1>1</Quaz_arg1><Quaz_arg2>2</Quaz_arg2>')")
expect_in "SOAP: the request after the deep one is served" '<Quaz_arg0 xsi:type="xsd:float">3</Quaz_arg0>' "$answer"
expect "SOAP: an unknown SOAP path" "404" "$(curl -s -o /dev/null -w '%{http_code}' -d x "$(URL /qzsoap/other)")"

stats=$(curl -s -D stats.head "$(URL /qzhtmlstats)")
expect_in "/qzhtmlstats: the page made by the stylesheet" "<th>Requests served</th>" "$stats"
expect_in "/qzhtmlstats: as HTML" "Content-Type: text/html; charset=UTF-8" "$(tr -d '\r' < stats.head)"
expect_in "/qzcacheclear: the statistics after clearing" "<th>Cached pages</th><td class=\"entries\">0</td>" \
  "$(curl -s "$(URL /qzcacheclear)")"
expect "/qzsync/ while sync URLs are not allowed" "404" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzsync/\$catalog)")"
expect "/qzsqlauth/ without a user name" "500" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzsqlauth/x)")"
expect "/qzscript/ is served by nothing" "404" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzscript/x)")"
expect "an unknown path" "404" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /no-such-page.html)")"
stop_server sample

# --- without automatic sessions: a process per request, its place given back when it ends --------
build_app nosessions 0 no no false
start_server nosessions
codes=$(for _ in $(seq 1 120); do curl -s -o /dev/null -w '%{http_code}\n' "$(URL '/qzaction/web_hello?name=ada')"; done |
  sort | uniq -c | awk '{printf "%s:%s ", $2, $1}')
expect "without sessions: 120 method requests one after another, 10 processes at most" "200:120 " "$codes"
stop_server nosessions

# --- a session per request (clients that keep no cookie), ten at most ------------------------------
# Each request makes room by ending the oldest session: the process ends then, not half a second
# later, so the process numbers in use stay few.
build_app burst 0 no no true 10
start_server burst
urls=(); for _ in $(seq 1 200); do urls+=(-o /dev/null "$(URL '/qzaction/web_hello?name=ada')"); done
curl -s -Z --parallel-max 8 "${urls[@]}"
highest=$(curl -s "$(URL /qzaction/web_processes)")
expect "200 requests without cookies, 8 at a time: few process numbers used" "yes" \
  "$([ "${highest:-999}" -le 40 ] && echo yes || echo "no: $highest")"
stop_server burst

# --- one address holding connections open ------------------------------------------------------------
# At most 16 connections, a quarter of them for one address: twenty idle ones from another address
# get 503 past their share, and this one is served all the same.
build_app share 0 no no true 100 16
start_server share
python3 - "$PORT" > held.out <<'PY' &
import socket, sys, time
held = []
for _ in range(20):
    s = socket.socket()
    s.bind(("127.0.0.3", 0))
    s.connect(("127.0.0.1", int(sys.argv[1])))
    held.append(s)
time.sleep(0.5)
refused = silent = 0
for s in held:
    s.setblocking(False)
    try:
        refused += s.recv(64).startswith(b"HTTP/1.1 503")
    except BlockingIOError:
        silent += 1
print(silent, refused, flush=True)
time.sleep(3)  # still held while the other client asks
PY
holder=$!
sleep 1.5
expect "another client is served while one address holds its share" "200" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzblank)")"
wait "$holder"
expect "twenty idle connections of one address: four kept, sixteen refused" "4 16" "$(cat held.out)"
stop_server share

# --- Basic and Digest, without and with onWebAuthentication ---------------------------------------
for method in no yes; do
  name=auth-$method
  build_app "$name" 3 yes "$method"
  start_server "$name"
  u=$(URL /qzaction/web_count)
  expect "$name: no credentials" "401" "$(curl -s -o /dev/null -w '%{http_code}' "$u")"
  expect_not_in "$name: a refused login gets no session cookie" "Set-Cookie" "$(curl -s -D - -o /dev/null "$u")"
  expect_not_in "$name: ... nor one with a wrong password" "Set-Cookie" \
    "$(curl -s -D - -o /dev/null --basic -u alice:wrong "$u")"
  expect_in "$name: a login let in gets one" "Set-Cookie: ROZIZ=" "$(curl -s -D - -o /dev/null --basic -u alice:secret "$u")"
  expect_in "$name: challenges offered" "WWW-Authenticate: Digest realm=\"Hello\"" "$(curl -s -D - -o /dev/null "$u" | tr -d '\r')"
  expect "$name: Basic, right password" "200" "$(curl -s -o /dev/null -w '%{http_code}' --basic -u alice:secret "$u")"
  expect "$name: Basic, wrong password" "401" "$(curl -s -o /dev/null -w '%{http_code}' --basic -u alice:wrong "$u")"
  expect "$name: Digest, right password" "200" "$(curl -s -o /dev/null -w '%{http_code}' --digest -u alice:secret "$u")"
  expect "$name: Digest, wrong password" "401" "$(curl -s -o /dev/null -w '%{http_code}' --digest -u alice:wrong "$u")"
  expect "$name: a protected platform page" "401" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzstats)")"
  expect "$name: a protected platform page with a password" "200" \
    "$(curl -s -o /dev/null -w '%{http_code}' --digest -u alice:secret "$(URL /qzstats)")"
  # The blank page is made on the connection's thread unless a password or the method is to be checked.
  expect "$name: the blank page without credentials" "401" "$(curl -s -o /dev/null -w '%{http_code}' "$(URL /qzblank)")"
  expect "$name: the blank page, Basic, right password" "200 54" \
    "$(curl -s -o /dev/null -w '%{http_code} %{size_download}' --basic -u alice:secret "$(URL /qzblank)")"
  expect "$name: the blank page, Basic, wrong password" "401" \
    "$(curl -s -o /dev/null -w '%{http_code}' --basic -u alice:wrong "$(URL /qzblank)")"
  call=$(envelope soap_add '<Quaz_arg1>1</Quaz_arg1><Quaz_arg2>2</Quaz_arg2>')
  for credentials in "none 401" "alice:secret 200" "alice:wrong 403"; do
    read -r who status <<< "$credentials"
    login=(); [ "$who" = none ] || login=(--basic -u "$who")
    expect "$name: a SOAP call with credentials $who" "$status" \
      "$(curl -s -o /dev/null -w '%{http_code}' "${login[@]}" -H 'Content-Type: text/xml' --data-binary "$call" "$(URL /qzsoap)")"
  done
  if [ "$method" = yes ]; then
    # Sixty guesses that onWebAuthentication refuses (a name the structure has not), sixteen at a
    # time from another address: each refusal counts as a wrong password, so past five the
    # method does not even run, and the one right password comes through afterwards.
    urls=(); for _ in $(seq 1 60); do urls+=(-o /dev/null "$u"); done
    before=$(curl -s --basic -u alice:secret "$(URL /qzaction/web_refusals)")
    started=$(date +%s%N)
    curl -s -Z --parallel-max 16 --interface 127.0.0.2 --basic -u bob:guess "${urls[@]}"
    elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
    after=$(curl -s --basic -u alice:secret "$(URL /qzaction/web_refusals)")
    ran=$(( ${after:-999} - ${before:-0} ))
    expect "$name: 60 guesses the method refuses, in ${elapsed} ms: at most 7 reach it" "yes" \
      "$([ "$ran" -le 7 ] && [ "$ran" -ge 1 ] && echo yes || echo "no: $ran")"
    expect "$name: ... and its next try waits" "401" \
      "$(curl -s -o /dev/null -w '%{http_code}' --interface 127.0.0.2 --basic -u bob:guess "$u")"
    expect "$name: ... and it still ran no more" "$after" "$(curl -s --basic -u alice:secret "$(URL /qzaction/web_refusals)")"
  fi
  # Password guesses from one address: past a few, the next tries wait, the right one as well.
  for i in 1 2 3 4 5 6; do curl -s -o /dev/null --basic -u alice:guess$i "$u"; done
  expect "$name: the right password right after guesses waits" "401" \
    "$(curl -s -o /dev/null -w '%{http_code}' --basic -u alice:secret "$u")"
  stop_server "$name"
done

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
