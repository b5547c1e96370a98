#!/usr/bin/env bash
# Two programs call PHP at the same time, each with its own interpreters, and both get their
# answers; once they have quit, none of the interpreters they started is left running. Neither
# is any left by a program killed outright while its interpreters run.
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 work=$3
rm -rf "$work" && mkdir -p "$work/source/database-methods"
cat > "$work/source/structure.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<base name="Left" uuid="5A1D0C3E2B7F4A6C9D8E1F2A3B4C5D6E">
  <table name="T">
    <field name="n" type="4"/>
  </table>
</base>
XML
cat > "$work/source/database-methods/onStartup.txt" <<'M'
$text:=Document to text("word.txt")
For ($i;1;20)
  $ok:=Execute PHP("";"strrev";$out;$text)
End for
ALERT($text+" "+String($ok)+" "+$out)
M
for run in first second; do
  mkdir -p "$work/$run"
  "$qzbuild" "$work/source" "$work/$run/Left.QZB"
done
printf abc > "$work/first/word.txt"
printf xyz > "$work/second/word.txt"
"$qzdeskrun" "$work/first/Left.QZB" > "$work/first.out" 2>/dev/null &
first=$!
"$qzdeskrun" "$work/second/Left.QZB" > "$work/second.out" 2>/dev/null
wait $first
cat "$work/first.out" "$work/second.out"
grep -qx "abc True cba" "$work/first.out"
grep -qx "xyz True zyx" "$work/second.out"
# The interpreters of these runs carry their php.ini path on their command line.
if pgrep -f -- "$work/(first|second)/Resources/php.ini" >/dev/null; then
  echo "an interpreter outlived qzdeskrun" >&2
  exit 1
fi

mkdir -p "$work/killed/database-methods"
cp "$work/source/structure.xml" "$work/killed/"
cat > "$work/killed/database-methods/onStartup.txt" <<'M'
$ok:=Execute PHP("";"strrev";$out;"up")
Text to document("ready.txt";$out)
Repeat
  Delay process(Current process;30)
Until (False)
M
"$qzbuild" "$work/killed" "$work/killed/Left.QZB"
"$qzdeskrun" "$work/killed/Left.QZB" > "$work/killed.out" 2>&1 &
killed=$!
for _ in $(seq 1 600); do [ -s "$work/killed/ready.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/killed/ready.txt")" = pu ] || { echo "the killed run did not call PHP" >&2; exit 1; }
pgrep -f -- "$work/killed/Resources/php.ini" >/dev/null || { echo "no interpreter ran" >&2; exit 1; }
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
for _ in $(seq 1 100); do pgrep -f -- "$work/killed/Resources/php.ini" >/dev/null || break; sleep 0.1; done
if pgrep -f -- "$work/killed/Resources/php.ini" >/dev/null; then
  for pid in $(pgrep -f -- "$work/killed/Resources/php.ini"); do kill -KILL "$pid"; done
  echo "an interpreter outlived qzdeskrun killed outright" >&2
  exit 1
fi
echo "no interpreter left"
