#!/usr/bin/env bash
# The shop built into application folders as a user ships it: its catalogue filled once by a run of
# its sources, the build ships that data file, and the single-user folder, moved elsewhere and run
# with an empty home after its sources are gone, lists the same catalogue (the batch number tells
# it is the shipped data, not a new one). The desktop entries are valid, the server's folder
# serves, and settings that are not a property list build nothing.
#   shop_build_run.sh QZBUILD QZDESKRUN QZSERVER SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 qzserver=$3 sample=$4
source "$(dirname "$0")/shop_common.sh" build

cp -r "$sample" "$work/src"
mkdir -p "$work/seed" "$work/src/Data"
"$qzbuild" "$work/src" "$work/seed/Shop.QZB" >/dev/null || fail "the sources did not build"
"$qzdeskrun" "$work/seed/Shop.QZB" >"$work/source.out" 2>"$work/source.err" || fail "the source run failed" "$work/source.err"
grep -q "^Catalogue of batch [0-9]*: 4 products$" "$work/source.out" || fail "the source run printed:" "$work/source.out"
cp "$work/seed/Shop.QZD" "$work/src/Data/Shop.QZD"

"$qzbuild" --build-application "$work/src" "$work/out" >"$work/build.out" 2>&1 || fail "the build failed:" "$work/build.out"
for folder in "Shop" "Shop Client" "Shop Server"; do
  for item in "Database/Shop.QZB" "Resources/Info.plist" "Database/Resources" "Plugins" "Components" \
              "$folder" "$folder.desktop" "$folder.png"; do
    [ -e "$work/out/$folder/$item" ] || fail "$folder has no $item"
  done
  [ -x "$work/out/$folder/$folder" ] || fail "the launcher of $folder does not run"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/out/$folder/$folder.desktop" >"$work/validate.out" 2>&1 ||
      fail "the desktop entry of $folder is not valid:" "$work/validate.out"
  fi
done
[ -f "$work/out/Shop/Database/Data/Shop.QZD" ] || fail "the data file was not shipped"
[ -f "$work/out/Shop Server/Database/Resources/ReadMe.txt" ] || fail "the server has no Resources"
[ ! -e "$work/out/Shop Client/Database/Resources/ReadMe.txt" ] || fail "the client ships the Resources"
[ ! -e "$work/out/Shop Client/Database/Data" ] || fail "the client ships a data file"
grep -q 'server_path="^127.0.0.1:19813"' "$work/out/Shop Client/Database/EnginedServer.Qzlink" ||
  fail "the client's link file:" "$work/out/Shop Client/Database/EnginedServer.Qzlink"
grep -q "<CodeDesc>NO_ERR</CodeDesc>" "$work/out/BuildApplicationLog.xml" || fail "the log:" "$work/out/BuildApplicationLog.xml"
# A client's data are its server's: a data file named for it is refused before it connects.
if "$qzdeskrun" "$work/out/Shop Client" --data "$work/Client.QZD" >/dev/null 2>"$work/client-data.err"; then
  fail "the client took a data file of its own" "$work/client-data.err"
fi
grep -q "a client works on the data of its server" "$work/client-data.err" || fail "the client's refusal:" "$work/client-data.err"

# Elsewhere, with nothing of the build machine's: no sources, an empty home.
mkdir -p "$work/elsewhere" "$work/home"
mv "$work/out/Shop" "$work/elsewhere/"
rm -rf "$work/src" "$work/seed"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" QZ_PROGRAM="$qzdeskrun" "$work/elsewhere/Shop/Shop" \
  >"$work/built.out" 2>"$work/built.err" || fail "the built application failed" "$work/built.err"
if ! diff "$work/source.out" "$work/built.out" >"$work/diff.out"; then
  fail "the built application printed what the source run did not:" "$work/diff.out"
fi
# A data file named once is the one the application opens from then on (startup.qzlink).
cp "$work/elsewhere/Shop/Database/Data/Shop.QZD" "$work/Mine.QZD"
env -u XDG_CONFIG_HOME HOME="$work/home" QZ_PROGRAM="$qzdeskrun" "$work/elsewhere/Shop/Shop" --data "$work/Mine.QZD" \
  >/dev/null 2>"$work/mine.err" || fail "the run on another data file failed" "$work/mine.err"
[ -f "$work/home/.config/Qz/Shop/startup.qzlink" ] || fail "no startup.qzlink in $(find "$work/home")"
env -u XDG_CONFIG_HOME HOME="$work/home" QZ_PROGRAM="$qzdeskrun" "$work/elsewhere/Shop/Shop" \
  >/dev/null 2>"$work/mine2.err" || fail "the next run failed" "$work/mine2.err"
grep -q "Mine.QZD" "$work/home/.config/Qz/Shop/startup.qzlink" || fail "startup.qzlink:" "$work/home/.config/Qz/Shop/startup.qzlink"
echo "built application runs"

# The server's folder serves its shipped data.
start_server "$work/out/Shop Server"
stop_server
echo "built server listens"

# Build Application in the design environment: the settings beside the structure, the folders
# under their destination.
mkdir -p "$work/design"
cp "$sample/buildApp.xml" "$work/design/"
sed -i 's|<key>BuildDataFile</key><string>Data/Shop.QZD</string>|<key>BuildDestinationFolder</key><string>Built</string>|' \
  "$work/design/buildApp.xml"
"$qzbuild" "$sample" "$work/design/Shop.QZB" >/dev/null || fail "the design copy did not build"
"$qzdeskrun" --display=headless --design --events "$sample/tests/build.events" "$work/design/Shop.QZB" --data "$work/design/Shop.QZD" \
  >"$work/design.out" 2>"$work/design.err" || fail "the design run failed:" "$work/design.err"
grep -q "^Build application: done (NO_ERR)$" "$work/design.out" || fail "the design build printed:" "$work/design.out"
[ -x "$work/design/Built/Shop Server/Shop Server" ] || fail "the design build wrote: $(ls "$work/design/Built")"
echo "design build done"

# Settings that are not a property list: logged, and no folder.
mkdir -p "$work/bad"
cp -r "$sample/." "$work/bad/"
printf '<?xml version="1.0"?>\n<settings><BuildName>Shop</BuildName></settings>\n' >"$work/bad/buildApp.xml"
if "$qzbuild" --build-application "$work/bad" "$work/badout" >"$work/bad.out" 2>&1; then fail "a bad build succeeded"; fi
grep -q "<CodeId>35</CodeId>" "$work/badout/BuildApplicationLog.xml" || fail "the bad build's log:" "$work/badout/BuildApplicationLog.xml"
[ -z "$(ls "$work/badout" | grep -v BuildApplicationLog.xml)" ] || fail "the bad build wrote folders: $(ls "$work/badout")"
echo "shop build run done"
