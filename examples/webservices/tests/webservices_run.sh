#!/usr/bin/env bash
# End to end: the Web Services wizard opens from the Design menu of the design mode's bar; then
# (qzdeskrun --web-services-wizard, played by its event script) it reads the WSDL of the spyne
# service of web/tests/soap-peer.py and creates the proxy method of its say_hello operation,
# shown in its editor; the application's start-up method then calls the proxy, which calls the
# service on loopback. The service is the one answering unprefixed (/plain11): the proxy finds
# the answer's elements by their names as written. Before, it reads a page that asks for Basic
# credentials (tests/members.py), given by its event script in the authentication dialog, where
# the password shows as bullets. Exits 77 (skipped) when no python3 has spyne (python3-spyne).
#   webservices_run.sh QZBUILD QZDESKRUN SAMPLE_SOURCE PEER_SCRIPT
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3 peer=$4
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import spyne' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "skip: python3-spyne is not installed"; exit 77; }
work=$(mktemp -d /tmp/webservices-run-XXXXXX)
peer_pid= members_pid=
cleanup() {
  [ -z "$peer_pid" ] || { kill "$peer_pid" 2>/dev/null; wait "$peer_pid" 2>/dev/null || true; }
  [ -z "$members_pid" ] || { kill "$members_pid" 2>/dev/null; wait "$members_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
"$python" "$peer" >"$work/port.txt" &
peer_pid=$!
for _ in $(seq 100); do [ -s "$work/port.txt" ] && break; sleep 0.1; done
[ -s "$work/port.txt" ] || { echo "the SOAP service did not start"; exit 1; }
port=$(head -n 1 "$work/port.txt")
"$python" "$sample/tests/members.py" >"$work/members-port.txt" &
members_pid=$!
for _ in $(seq 100); do [ -s "$work/members-port.txt" ] && break; sleep 0.1; done
[ -s "$work/members-port.txt" ] || { echo "the members' page did not start"; exit 1; }
echo "http://127.0.0.1:$(head -n 1 "$work/members-port.txt")/page" >"$work/members.txt"
"$python" -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' \
  "http://127.0.0.1:$port/plain11?wsdl" >"$work/service.wsdl"
"$qzbuild" "$sample" "$work/WebServices.QZB" >/dev/null

mkdir -p "$work/snapshots"
# The Design menu of the design mode's bar opens the wizard over the explorer.
"$qzdeskrun" --display=headless --design --events "$sample/tests/design-menu.events" --snapshots "$work/snapshots" \
  "$work/WebServices.QZB" --data "$work/WebServices.QZD" >"$work/menu.out" 2>"$work/menu.err" ||
  { echo "the design mode's run failed:"; cat "$work/menu.out" "$work/menu.err"; exit 1; }
[ "$(cat "$work/menu.out")" = "No proxy yet." ] || { echo "the design mode's run printed:"; cat "$work/menu.out" "$work/menu.err"; exit 1; }
for shot in wizard-from-menu methods-from-menu; do
  [ -s "$work/snapshots/$shot.png" ] || { echo "the design mode's run wrote no $shot.png"; ls "$work/snapshots"; exit 1; }
done
# The desktop's opener, as the wizard starts it: it notes what it was given.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened.txt"\n' "$work" >"$work/opener.sh"
chmod +x "$work/opener.sh"
QZ_URL_OPENER="$work/opener.sh" "$qzdeskrun" --display=headless --web-services-wizard --events "$sample/tests/wizard.events" \
  --snapshots "$work/snapshots" "$work/WebServices.QZB" --data "$work/WebServices.QZD" >"$work/wizard.out" \
  2>"$work/wizard.err" || { echo "the wizard's run failed:"; cat "$work/wizard.out" "$work/wizard.err"; exit 1; }
expected="No proxy yet.
Method proxy_say_hello created
Method proxy_say_hello unchanged"
if [ "$(cat "$work/wizard.out")" != "$expected" ]; then
  echo "the wizard's run printed:"; cat "$work/wizard.out" "$work/wizard.err"; exit 1
fi
for _ in $(seq 50); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
if [ "$(cat "$work/opened.txt" 2>/dev/null)" != "file://$work/service.wsdl" ]; then
  echo "with Shift the wizard did not open the document: $(cat "$work/opened.txt" 2>/dev/null)"; exit 1
fi
for shot in opened analysed proxy-editor; do
  [ -s "$work/snapshots/$shot.png" ] || { echo "the wizard's run wrote no $shot.png"; ls "$work/snapshots"; exit 1; }
done

# The start-up method reads files beside it: it runs in the work folder.
(cd "$work" && "$qzdeskrun" --display=headless --events "$sample/tests/application.events" --snapshots "$work/snapshots" \
  WebServices.QZB --data WebServices.QZD) >"$work/run.out" 2>"$work/run.err" ||
  { echo "the application's run failed:"; cat "$work/run.out" "$work/run.err"; exit 1; }
for shot in credentials credentials-typed; do
  [ -s "$work/snapshots/$shot.png" ] || { echo "the application's run wrote no $shot.png"; exit 1; }
done
expected="Members: 200 welcome alice
Answer: Hello, World (1)"
if [ "$(cat "$work/run.out")" != "$expected" ]; then
  echo "the application's run printed:"; cat "$work/run.out" "$work/run.err"; exit 1
fi
echo "the application's run printed what was expected"
