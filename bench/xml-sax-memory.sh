#!/usr/bin/env bash
# A generated XML document (50 MB by default) read event by event by a method under qzdeskrun,
# next to the same application that only opens and closes the document, in one run. Prints the
# events seen, whether the rows came in order, and the peak resident memory of both runs.
# Needs a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/xml-sax-memory.sh [build/release/bin] [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
MEGABYTES=${2:-50}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_app() {  # FOLDER METHOD_TEXT
  mkdir -p "$1/src/database-methods"
  cat > "$1/src/structure.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<base name="Sax" uuid="5A1E0C0DE0000000000000000000A5A5">
  <table name="Item"><field name="id" type="4"/></table>
</base>
XML
  printf '%s\n' "$2" > "$1/src/database-methods/onStartup.txt"
  mkdir -p "$1/app"
  "$BIN/qzbuild" "$1/src" "$1/app/Sax.QZB" > /dev/null
  ln -s "$WORK/big.xml" "$1/app/big.xml"
}

python3 - "$WORK/big.xml" "$MEGABYTES" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
text = "lorem ipsum dolor sit amet &amp; consectetur " * 4
with open(path, "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<rows>\n')
    n = 0
    while out.tell() < megabytes * 1048576:
        out.write('<row n="%d"><name>r%d</name><text>%s</text></row>\n' % (n, n, text))
        n += 1
    out.write("</rows>\n")
print("document: %d rows, %.1f MB" % (n, megabytes))
PY

make_app "$WORK/read" '$doc:=Open document("big.xml")
Declare longint($events;$rows;$next)
$ordered:=True
Repeat
$event:=SAX event($doc)
$events:=$events+1
If ($event=4)
Text array($names;0)
Text array($values;0)
SAX get element($doc;$name;$prefix;$names;$values)
If ($name="row")
If ($values{1}#String($next))
$ordered:=False
End if
$next:=$next+1
$rows:=$rows+1
End if
End if
Until ($event=9)
Close document($doc)
ALERT("events "+String($events)+", rows "+String($rows)+", in order "+String($ordered))'

make_app "$WORK/open" '$doc:=Open document("big.xml")
Close document($doc)
ALERT("opened and closed")'

peak() {  # FOLDER: runs the application, prints its output and keeps its peak in kB
  /usr/bin/time -f "%M" -o "$1/peak.txt" "$BIN/qzdeskrun" "$1/app/Sax.QZB" 2>/dev/null | grep -v "^qzdeskrun:"
}
peak "$WORK/read"
peak "$WORK/open"
awk -v r="$(cat "$WORK/read/peak.txt")" -v o="$(cat "$WORK/open/peak.txt")" 'BEGIN {
  printf "%-44s %8.1f MB\n", "peak resident, reading every event", r / 1024
  printf "%-44s %8.1f MB\n", "peak resident, opening and closing only", o / 1024
  printf "growth while reading: %.1f MB (bound: peak under 100 MB)\n", (r - o) / 1024
  exit (r / 1024 < 100) ? 0 : 1
}'
