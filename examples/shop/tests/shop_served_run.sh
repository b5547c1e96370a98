#!/usr/bin/env bash
# The shop of a structure that declares no users, built by Build Application in the design
# environment on a port other than the standard one (typed in its settings dialog), then served
# and used exactly as built: the server's launcher with no option listens on that port over TLS,
# and two clients started by their launcher find it through their link file, log in as the
# Designer without a password and each save a product; the server then holds both.
#   shop_served_run.sh headless|x11 QZBUILD QZDESKRUN QZSERVER SAMPLE_FOLDER
set -euo pipefail
display=$1 qzbuild=$2 qzdeskrun=$3 qzserver=$4 sample=$5
if [ "$display" = x11 ] && [ "${QZ_X11_TESTS:-}" != 1 ]; then echo "no private X server (run through scripts/with-xvfb)"; exit 77; fi
source "$(dirname "$0")/shop_common.sh" served

# The sources: no users.xml, and each run of a client saves one product more.
mkdir -p "$work/design"
cp -r "$sample/." "$work/design/"
rm "$work/design/users.xml"
sed -i 's|<key>BuildDataFile</key><string>Data/Shop.QZD</string>|<key>BuildDestinationFolder</key><string>Built</string>|' \
  "$work/design/buildApp.xml"
cat >"$work/design/methods/Add_client_product.txt" <<'QZ'
// A client's product, numbered after those the server holds; then the codes it holds.
$n:=Records in table([Product])+1
Create record([Product])
[Product]code:="C-"+String($n)
[Product]name:="Client product"
Save record([Product])
Alert("Saved "+[Product]code)
All records([Product])
Order by([Product];[Product]code;>)
$codes:=""
For ($i;1;Records in selection([Product]))
  $codes:=$codes+" "+[Product]code
  Next record([Product])
End for
Alert("Products:"+$codes)
QZ
printf 'Add_client_product\n' >>"$work/design/database-methods/onStartup.txt"
"$qzbuild" "$work/design" "$work/design/Shop.QZB" >/dev/null || fail "the design copy did not build"

# A free port of the loopback, not the standard one.
built_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
[ "$built_port" != 19813 ] || built_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed "s|\${PORT}|$built_port|" "$sample/tests/served.events" >"$work/served.events"
mkdir -p "$work/snaps"
"$qzdeskrun" --display="$display" --design --events "$work/served.events" --snapshots "$work/snaps" \
  "$work/design/Shop.QZB" --data "$work/design/Shop.QZD" >"$work/design.out" 2>"$work/design.err" ||
  fail "the design run failed:" "$work/design.err"
grep -q "^Build application: done (NO_ERR)$" "$work/design.out" || fail "the design build printed:" "$work/design.out"
grep -q "^The application was built\." "$work/design.out" || fail "the outcome was not shown:" "$work/design.out"
[ -s "$work/snaps/settings.png" ] || fail "no snapshot of the settings dialog: $(ls "$work/snaps")"
grep -q "<string>$built_port</string>" "$work/design/buildApp.xml" || fail "the port typed was not kept:" "$work/design/buildApp.xml"
built="$work/design/Built"
grep -q "server_path=\"^127.0.0.1:$built_port\"" "$built/Shop Client/Database/EnginedServer.Qzlink" ||
  fail "the client's link file:" "$built/Shop Client/Database/EnginedServer.Qzlink"
echo "built on port $built_port"

# The server as built: its launcher, no option.
"$built/Shop Server/Shop Server" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
wait_for_server
grep -q "^qzserver: listening on port $built_port with TLS$" "$work/server.out" || fail "the server said:" "$work/server.out"
echo "built server listens on port $built_port with TLS"

# Two clients as built, one after the other, each with a home of its own.
for client in 1 2; do
  env -u XDG_CONFIG_HOME HOME="$work/home$client" QZ_DISPLAY=headless "$built/Shop Client/Shop Client" \
    >"$work/client$client.out" 2>"$work/client$client.err" || fail "client $client failed:" "$work/client$client.err"
  grep -q "^Saved C-$((client + 4))$" "$work/client$client.out" || fail "client $client printed:" "$work/client$client.out"
done
echo "two clients logged in as the Designer without a password; the server holds both products"

grep -q "^Products: A-100 A-200 B-100 B-200 C-5 C-6$" "$work/client2.out" || fail "the server holds:" "$work/client2.out"
# The Designer's empty password is the only one taken: another one is refused.
if env -u XDG_CONFIG_HOME HOME="$work/home3" QZ_DISPLAY=headless QZ_PASSWORD=guess "$built/Shop Client/Shop Client" \
  --user Designer >"$work/guess.out" 2>"$work/guess.err"; then fail "a wrong password was taken"; fi
grep -q "user name or password refused" "$work/guess.err" || fail "the wrong password:" "$work/guess.err"
stop_server
echo "shop served run done"
