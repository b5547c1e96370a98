#!/usr/bin/env bash
# End to end: the sample's start-up method calls the spyne service of web/tests/soap-peer.py on
# loopback. Exits 77 (skipped) when no python3 has spyne (python3-spyne).
#   soapclient_run.sh QZBUILD QZDESKRUN SAMPLE_SOURCE PEER_SCRIPT WORK_FOLDER
set -eu
QZBUILD=$1 QZDESKRUN=$2 SAMPLE=$3 PEER=$4 WORK=$5
PYTHON=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import spyne' 2>/dev/null; then PYTHON=$candidate; break; fi
done
[ -n "$PYTHON" ] || { echo "skip: python3-spyne is not installed"; exit 77; }
rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK"
"$PYTHON" "$PEER" > port.txt &
PEER_PID=$!
trap 'kill "$PEER_PID" 2>/dev/null; wait "$PEER_PID" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
[ -s port.txt ] || { echo "the SOAP service did not start"; exit 1; }
echo "http://127.0.0.1:$(head -n 1 port.txt)" > server.txt
"$QZBUILD" "$SAMPLE" SoapClient.QZB
"$QZDESKRUN" SoapClient.QZB
