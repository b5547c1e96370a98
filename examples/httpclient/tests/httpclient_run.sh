#!/usr/bin/env bash
# End to end: the sample's start-up method asks services on loopback (plain and TLS with a
# self-signed certificate that it trusts only once placed in its certificates folder).
#   httpclient_run.sh QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER
set -eu
QZBUILD=$1 QZDESKRUN=$2 SAMPLE=$3 WORK=$4
rm -rf "$WORK" && mkdir -p "$WORK/trusted" && cd "$WORK"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout key.pem -out server.pem 2>/dev/null
cp server.pem trusted/server.pem
coproc SERVICES { exec python3 "$SAMPLE/tests/services.py" "$PWD" server.pem key.pem; }
read -r ready <&"${SERVICES[0]}"
[ "$ready" = ready ] || { echo "services did not start"; exit 1; }
"$QZBUILD" "$SAMPLE" Client.QZB
"$QZDESKRUN" Client.QZB
