#!/usr/bin/env bash
# Under X11 (scripts/with-xvfb): the shop's server folder served to two clients built with it,
# each with the toolbox's Files page open. Another program (xclip) puts a PNG's URI on the X
# clipboard and client A pastes it into its page: the file goes to the server first, then into
# A's copy. Client B follows the server's changes at once (its setting's default, policy 1): its
# copy gets the file while it runs, and its page shows it.
#   shop_live_run.sh QZBUILD QZDESKRUN QZSERVER SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 qzserver=$3 sample=$4
if [ "${QZ_X11_TESTS:-}" != 1 ]; then echo "no private X server (run through scripts/with-xvfb)"; exit 77; fi
command -v xclip >/dev/null 2>&1 || { echo "xclip is not installed"; exit 77; }
source "$(dirname "$0")/shop_common.sh" live
xclip_pid= b_pid=
trap '[ -z "$xclip_pid" ] || kill "$xclip_pid" 2>/dev/null || true; [ -z "$b_pid" ] || kill "$b_pid" 2>/dev/null || true
      [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

cp -r "$sample" "$work/src"
sed -i 's|<key>BuildDataFile</key><string>Data/Shop.QZD</string>||' "$work/src/buildApp.xml"
password="pw-$RANDOM$RANDOM"
sed -i "s|password=\"\"|password=\"$password\"|" "$work/src/users.xml"
# The clerk's start-up opens the toolbox, as a method does; the run ends when it is closed.
printf 'Edit access\nALERT("toolbox closed")\n' >"$work/src/database-methods/onStartup.txt"
"$qzbuild" --build-application "$work/src" "$work/out" >"$work/build.out" 2>&1 || fail "the build failed:" "$work/build.out"
cp -r "$work/out/Shop Client" "$work/Client A"
cp -r "$work/out/Shop Client" "$work/Client B"
# The pasted file: a 16 x 16 red PNG beside the clients, a space in its name.
python3 -S - "$work/outside/red logo.png" <<'PY'
import os, struct, sys, zlib
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\xff\0\0" * 16 for _ in range(16))
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

start_server "$work/out/Shop Server"
served="$work/out/Shop Server/Database/Resources"

run_client() {  # NAME EVENTS
  mkdir -p "$work/snaps $1"
  env QZ_PASSWORD="$password" HOME="$work/home $1" "$qzdeskrun" --display=x11 --events "$2" --snapshots "$work/snaps $1" \
    "$work/Client $1" --connect "127.0.0.1:$port" --user Clerk >"$work/$1.out" 2>"$work/$1.err"
}

# Another program's file on the clipboard, as a file manager offers it, served before A starts.
printf 'file://%s\r\n' "$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$work/outside/red logo.png")" |
  xclip -i -selection clipboard -t text/uri-list -quiet -loops 50 >/dev/null 2>&1 &
xclip_pid=$!
for _ in $(seq 1 100); do
  timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q text/uri-list && break
  sleep 0.1
done
# B's page opens first, then A starts: A pastes, and B's page waits until B's copy has the file.
sed -e "s|\${PASTED}|$work/Client B/Database/Resources/red logo.png|" -e "s|\${A_STARTED}|$work/snaps A/a-started.png|" \
  "$sample/tests/files-follow.events" >"$work/B.events"
run_client B "$work/B.events" &
b_pid=$!
for _ in $(seq 1 1200); do
  [ -e "$work/snaps B/b-before.png" ] && break
  kill -0 "$b_pid" 2>/dev/null || fail "client B ended:" "$work/B.err"
  sleep 0.1
done
[ -e "$work/snaps B/b-before.png" ] || fail "client B's Files page did not open:" "$work/B.err"
run_client A "$sample/tests/files-paste.events" || fail "client A failed:" "$work/A.err"
kill "$xclip_pid" 2>/dev/null || true
xclip_pid=
cmp "$work/outside/red logo.png" "$served/red logo.png" || fail "the server has not the pasted file: $(ls "$served")"
cmp "$work/outside/red logo.png" "$work/Client A/Database/Resources/red logo.png" || fail "client A's copy has not the file"
echo "the paste reached the server"

wait "$b_pid" || fail "client B failed:" "$work/B.err"
b_pid=
cmp "$work/outside/red logo.png" "$work/Client B/Database/Resources/red logo.png" || fail "client B's copy has not the file"
grep -q "toolbox closed" "$work/B.out" || fail "client B printed:" "$work/B.out"
# B's page shows the pasted picture's thumbnail, red, in the cell beside the first file's, only once
# it was rebuilt.
second_cell() {  # SNAPSHOT: whether the second thumbnail cell shows red
  python3 -S - "$1" "$(dirname "$0")/../../../scripts" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from png_pixels import read_png
width, height, channels, rows = read_png(sys.argv[1])
red = lambda r, g, b: r > 200 and g < 60 and b < 60
sys.exit(0 if any(red(*rows[y][x * channels:x * channels + 3]) for y in range(40, 170) for x in range(292, 420)) else 1)
PY
}
if second_cell "$work/snaps B/b-before.png"; then fail "client B's page showed a second file before the paste"; fi
second_cell "$work/snaps B/b-after.png" || fail "client B's page does not show the pasted file"
echo "client B follows"
stop_server
echo "shop live run done"
