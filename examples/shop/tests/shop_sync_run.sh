#!/usr/bin/env bash
# The shop's server folder served by qzserver on loopback to two clients built with it: the first
# connection of each mirrors the server's Resources folder from the archives of its cache (empty
# folders too), a connection with nothing changed fetches nothing, a file the server gained reaches
# the next connection, and a client of a build the server does not accept is refused.
#   shop_sync_run.sh QZBUILD QZDESKRUN QZSERVER SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 qzserver=$3 sample=$4
source "$(dirname "$0")/shop_common.sh" sync

cp -r "$sample" "$work/src"
# No shipped data: the server fills its own. The clerk logs in with a password of this run.
sed -i 's|<key>BuildDataFile</key><string>Data/Shop.QZD</string>||' "$work/src/buildApp.xml"
password="pw-$RANDOM$RANDOM"
sed -i "s|password=\"\"|password=\"$password\"|" "$work/src/users.xml"
mkdir -p "$work/src/Resources/Images/Empty" "$work/src/Resources/Images/Icons"
head -c 20000 /dev/urandom >"$work/src/Resources/Images/Icons/big.bin"
printf 'png' >"$work/src/Resources/logo.png"
printf 'jpg' >"$work/src/Resources/logo.jpg"
"$qzbuild" --build-application "$work/src" "$work/out" >"$work/build.out" 2>&1 || fail "the build failed:" "$work/build.out"
cp -r "$work/out/Shop Client" "$work/Client A"
cp -r "$work/out/Shop Client" "$work/Client B"

start_server "$work/out/Shop Server"

client() {  # FOLDER OUT
  env QZ_PASSWORD="$password" HOME="$work/home" "$qzdeskrun" "$1" --connect "127.0.0.1:$port" --user Clerk \
    >"$2.out" 2>"$2.err"
}
served="$work/out/Shop Server/Database/Resources"
same_as_served() {  # FOLDER: its Resources hold what the server's do (the caches aside)
  diff -r -x Cache "$served" "$1/Database/Resources" >"$work/diff.out" || fail "$1 differs from the server:" "$work/diff.out"
}

client "$work/Client A" "$work/a1" || fail "client A failed:" "$work/a1.err"
grep -q "^Catalogue of batch [0-9]*: 4 products$" "$work/a1.out" || fail "client A printed:" "$work/a1.out"
grep -q "folder sync: Resources: 5 files fetched, 4 archives expanded" "$work/a1.err" || fail "client A synced:" "$work/a1.err"
same_as_served "$work/Client A"
[ -d "$work/Client A/Database/Resources/Images/Empty" ] || fail "the empty folder was not made"
# The records are the server's: no data file is left beside the client's structure.
[ -z "$(find "$work/Client A" -name '*.QZD')" ] || fail "the client left a data file: $(find "$work/Client A" -name '*.QZD')"
# The archives' names: one per top-level item, two items of one name told apart.
for archive in Images ReadMe logo logo_1; do
  [ -f "$served/Cache/$archive.qzarchive" ] || fail "the server's cache has no $archive.qzarchive: $(ls "$served/Cache")"
done
echo "first connection mirrored"

client "$work/Client A" "$work/a2" || fail "client A's second run failed:" "$work/a2.err"
if grep -q "files fetched" "$work/a2.err"; then fail "an unchanged folder was fetched again:" "$work/a2.err"; fi
# A local item gone while its archive is current comes back from that archive.
rm "$work/Client A/Database/Resources/ReadMe.txt"
client "$work/Client A" "$work/a3" || fail "client A's third run failed:" "$work/a3.err"
same_as_served "$work/Client A"
echo "unchanged folder kept"

# The server's folder changes; the next client to connect gets the change.
printf 'new notes' >"$served/Notes.txt"
rm "$served/logo.jpg"
client "$work/Client B" "$work/b1" || fail "client B failed:" "$work/b1.err"
same_as_served "$work/Client B"
client "$work/Client A" "$work/a4" || fail "client A's fourth run failed:" "$work/a4.err"
same_as_served "$work/Client A"
[ ! -e "$work/Client A/Database/Resources/logo.jpg" ] || fail "a file gone from the server stayed"
echo "changes reach the clients"

# A client built as version 1; the server accepts 2 to 4.
cp -r "$work/out/Shop Client" "$work/Old"
python3 -S - "$work/Old/Resources/Info.plist" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8-sig").read()
open(sys.argv[1], "w", encoding="utf-8").write(
    re.sub(r"(<key>BuildCurrentVers</key>\s*<string>)2(</string>)", r"\g<1>1\2", text))
PY
if client "$work/Old" "$work/old"; then fail "the old client was accepted:" "$work/old.err"; fi
grep -q "this client's version is not one the server accepts" "$work/old.err" || fail "the old client:" "$work/old.err"
echo "old build refused"

# A refused client runs nothing of its application and opens no data file: a wrong password, and
# the structure itself run against the server.
refused() {  # NAME ARGUMENT... : the run fails and prints no catalogue
  local name=$1; shift
  if env QZ_PASSWORD=wrong HOME="$work/home" "$qzdeskrun" "$@" --connect "127.0.0.1:$port" --user Clerk \
      >"$work/$name.out" 2>"$work/$name.err"; then fail "the $name client was accepted:" "$work/$name.err"; fi
  if grep -q "Catalogue" "$work/$name.out"; then fail "the $name client ran its start-up method:" "$work/$name.out"; fi
  grep -q "refused\|not one the server accepts" "$work/$name.err" || fail "the $name client:" "$work/$name.err"
}
refused "wrong password" "$work/Client B"
refused "bare structure" "$work/Client B/Database/Shop.QZB"
# What a client is given holds no form of the password that logs in: the verifiers stay with the
# server (readable by its owner only), and no file of a client holds the digest older builds kept,
# nor the HTTP Digest hash, nor the password.
[ -z "$(find "$work/out/Shop Client" "$work/Client A" "$work/Client B" -name '*.qzpasswords')" ] ||
  fail "a client was given the passwords file"
kept="$work/out/Shop Server/Database/Shop.qzpasswords"
[ "$(stat -c %a "$kept")" = 600 ] || fail "the server's passwords file is not its owner's alone: $(stat -c %a "$kept")"
python3 -S - "$password" "$work/out/Shop Client" "$work/Client A" "$work/Client B" <<'PY' || fail "a client's files hold a digest that logs in"
import base64, hashlib, os, sys
password = sys.argv[1]
digests = [hashlib.md5(password.encode("utf-16-le") + b"\0\0").digest(),
           hashlib.md5(("Clerk:Shop:" + password).encode()).digest()]
needles = [password.encode(), password.encode("utf-16-le")]
for d in digests:
    for form in (d, d.hex().encode(), base64.b64encode(d)):
        needles += [form, form.decode("latin1").encode("utf-16-le")]
bad = []
for top in sys.argv[2:]:
    for folder, _, files in os.walk(top):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            bad += [os.path.join(folder, name) for n in needles if n in data]
print("\n".join(sorted(set(bad))))
sys.exit(1 if bad else 0)
PY
[ -z "$(find "$work/Client B" -name '*.QZD')" ] || fail "a refused client made a data file: $(find "$work/Client B" -name '*.QZD')"
echo "refused clients run nothing"
stop_server
echo "shop sync run done"
