#!/usr/bin/env bash
# Documents, BLOB compression and XML through methods under qzdeskrun, side by side with their
# peers in one run: Python's file reading and writing, gzip -6, and lxml (else xml.etree) and
# xsltproc for the DOM parse, the SAX read and the XSLT transformation. Prints each time, the
# peer's and their ratio (and the compressed sizes, with deflate's on the BLOB format's chunks). Needs a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   QZ_BENCH_TOOLS=1 scripts/install-deps      # lxml and xsltproc
#   bash bench/documents-xml-bench.sh [build/release/bin] [text megabytes] [xml megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:-build/release/bin}" && pwd)
TEXT_MB=${2:-100}
XML_MB=${3:-4.6}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# lxml may be installed for the system's Python rather than the first one on the PATH.
PYTHON=python3
python3 -c 'import lxml' 2>/dev/null || { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import lxml' 2>/dev/null &&
  PYTHON=/usr/bin/python3; } || true

"$PYTHON" - "$WORK" "$TEXT_MB" "$XML_MB" <<'PY'
import os, random, sys
work, text_mb, xml_mb = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
random.seed(7)
words = ["lorem", "ipsum", "dolor", "sit", "amet", "café", "naïve", "Größe", "東京", "données", "x" * 12]
lines = [" ".join(random.choice(words) for _ in range(random.randint(3, 14))) for _ in range(5000)]
block = ("\n".join(lines) + "\n").encode("utf-8")
with open(os.path.join(work, "text.txt"), "wb") as out:
    while out.tell() < text_mb * 1048576:
        out.write(block)
# Mixed binary: runs of random bytes, repeated records and zeros, 16 MB.
with open(os.path.join(work, "mixed.bin"), "wb") as out:
    record = bytes(range(64)) * 4
    while out.tell() < 16 * 1048576:
        kind = random.randint(0, 2)
        out.write(os.urandom(4096) if kind == 0 else record * 16 if kind == 1 else bytes(4096))
with open(os.path.join(work, "doc.xml"), "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog>\n')
    n = 0
    while out.tell() < xml_mb * 1048576:
        out.write('<book id="b%d" lang="%s"><title>%s</title><author>%s</author><price>%d.%02d</price></book>\n'
                  % (n, random.choice(["fr", "en", "de"]), " ".join(random.sample(words, 4)),
                     random.choice(words).title(), random.randint(1, 99), random.randint(0, 99)))
        n += 1
    out.write("</catalog>\n")
with open(os.path.join(work, "t.xsl"), "w") as out:
    out.write("""<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="xml" indent="no"/>
<xsl:template match="/"><list><xsl:for-each select="catalog/book[@lang='fr']">
<item ref="{@id}"><xsl:value-of select="title"/> - <xsl:value-of select="price * 2"/></item>
</xsl:for-each></list></xsl:template></xsl:stylesheet>
""")
PY

mkdir -p "$WORK/src/database-methods" "$WORK/app"
cat > "$WORK/src/structure.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<base name="Bench" uuid="5A1E0C0DE0000000000000000000BE0C">
  <table name="Item"><field name="id" type="4"/></table>
</base>
XML
cat > "$WORK/src/database-methods/onStartup.txt" <<'M'
$t:=Milliseconds
$text:=Document to text("text.txt")
ALERT("qz read "+String(Milliseconds-$t))
$t:=Milliseconds
Text to document("out.txt";$text)
ALERT("qz write "+String(Milliseconds-$t))
$text:=""
Document to BLOB("text.txt";$b)
$t:=Milliseconds
Compress BLOB($b)
ALERT("qz compress-text "+String(Milliseconds-$t)+" "+String(BLOB size($b)))
Document to BLOB("mixed.bin";$m)
$t:=Milliseconds
Compress BLOB($m)
ALERT("qz compress-mixed "+String(Milliseconds-$t)+" "+String(BLOB size($m)))
$t:=Milliseconds
$doc:=Parse XML document("doc.xml")
ALERT("qz dom "+String(Milliseconds-$t))
$t:=Milliseconds
Export XML to file($doc;"exported.xml")
ALERT("qz export "+String(Milliseconds-$t))
Close XML document($doc)
$t:=Milliseconds
$sax:=Open document("doc.xml")
Declare longint($events)
Repeat
  $event:=SAX event($sax)
  $events:=$events+1
Until ($event=9)
Close document($sax)
ALERT("qz sax "+String(Milliseconds-$t)+" "+String($events))
Document to BLOB("doc.xml";$x)
Declare BLOB($out)
$t:=Milliseconds
Apply XSLT($x;"t.xsl";$out)
ALERT("qz xslt "+String(Milliseconds-$t)+" "+String(BLOB size($out)))
M
"$BIN/qzbuild" "$WORK/src" "$WORK/app/Bench.QZB" > /dev/null
for f in text.txt mixed.bin doc.xml t.xsl; do ln -s "$WORK/$f" "$WORK/app/$f"; done
(cd "$WORK/app" && QZ_DISPLAY=headless "$BIN/qzdeskrun" Bench.QZB > "$WORK/run.txt" 2>&1) || true
grep "^qz " "$WORK/run.txt" > "$WORK/qz.txt" || { cat "$WORK/run.txt"; exit 1; }

"$PYTHON" - "$WORK" <<'PY'
import os, subprocess, sys, time
work = sys.argv[1]
os.chdir(work)
try:
    from lxml import etree as lx
except ImportError:
    lx = None
import xml.etree.ElementTree as et

def timed(f):
    start = time.perf_counter()
    result = f()
    return (time.perf_counter() - start) * 1000, result

peer = {}
peer["read"], text = timed(lambda: open("text.txt", encoding="utf-8").read())
peer["write"], _ = timed(lambda: open("py-out.txt", "w", encoding="utf-8").write(text))
# Text to document replaces the file so that a crash leaves the old or the new one: written
# beside it, flushed to the disk, renamed over it and the folder flushed. The same in Python.
def write_synced():
    with open("py-synced.tmp", "w", encoding="utf-8") as out:
        out.write(text)
        out.flush()
        os.fsync(out.fileno())
    os.replace("py-synced.tmp", "py-synced.txt")
    folder = os.open(".", os.O_RDONLY)
    os.fsync(folder)
    os.close(folder)
synced_write, _ = timed(write_synced)
del text
def gzip6(name):
    ms, out = timed(lambda: subprocess.run(["gzip", "-6", "-c", name], check=True, stdout=subprocess.PIPE).stdout)
    return ms, len(out)
peer["compress-text"], size_text = gzip6("text.txt")
peer["compress-mixed"], size_mixed = gzip6("mixed.bin")
# The stored BLOB format compresses 32000-byte chunks each on its own (damage stays within one):
# deflate at level 6 on the same chunks shows what the format, not the method, costs in size.
import zlib
def deflate_chunks(name):
    data, total = open(name, "rb").read(), 0
    for at in range(0, len(data), 32000):
        one = zlib.compressobj(6, zlib.DEFLATED, -15)
        total += min(len(one.compress(data[at:at + 32000]) + one.flush()), len(data[at:at + 32000])) + 16
    return total
chunked_sizes = {"compress-text": deflate_chunks("text.txt"), "compress-mixed": deflate_chunks("mixed.bin")}
if lx is not None:
    peer["dom"], tree = timed(lambda: lx.parse("doc.xml"))
    peer["export"], _ = timed(lambda: tree.write("py-exported.xml", encoding="UTF-8", xml_declaration=True))
    del tree
    def sax():
        n = 0
        for _ in lx.iterparse("doc.xml", events=("start", "end")):
            n += 1
        return n
    peer["sax"], _ = timed(sax)
    names = {"dom": "lxml parse", "export": "lxml write", "sax": "lxml iterparse"}
else:
    peer["dom"], tree = timed(lambda: et.parse("doc.xml"))
    peer["export"], _ = timed(lambda: tree.write("py-exported.xml", encoding="UTF-8", xml_declaration=True))
    del tree
    peer["sax"], _ = timed(lambda: sum(1 for _ in et.iterparse("doc.xml", events=("start", "end"))))
    names = {"dom": "xml.etree parse", "export": "xml.etree write", "sax": "xml.etree iterparse"}
try:
    peer["xslt"], _ = timed(lambda: subprocess.run(["xsltproc", "t.xsl", "doc.xml"], check=True,
                                                   stdout=subprocess.PIPE))
    names["xslt"] = "xsltproc"
except FileNotFoundError:
    names["xslt"] = None
names.update({"read": "python3 read", "write": "python3 write", "compress-text": "gzip -6",
              "compress-mixed": "gzip -6"})
peer_sizes = {"compress-text": size_text, "compress-mixed": size_mixed}
sizes = {"compress-text": os.path.getsize("text.txt"), "compress-mixed": os.path.getsize("mixed.bin")}

labels = {"read": "Document to text", "write": "Text to document", "compress-text": "Compress BLOB, text",
          "compress-mixed": "Compress BLOB, mixed binary", "dom": "Parse XML document",
          "export": "Export XML to file", "sax": "SAX event loop",
          "xslt": "Apply XSLT"}
print("%-28s %10s %22s %10s %7s" % ("", "qzdeskrun", "peer", "peer ms", "ratio"))
for line in open("qz.txt"):
    parts = line.split()
    key, ms = parts[1], float(parts[2])
    extra = ""
    if key == "write":
        extra = "   python3 write, synced and renamed as qz does: %.0f ms, %.2fx" % (synced_write, ms / max(synced_write, 1))
    if key in peer_sizes:
        extra = "   ratio of size: qz %.4f, gzip %.4f, deflate -6 by 32000-byte chunks %.4f" % (
            int(parts[3]) / sizes[key], peer_sizes[key] / sizes[key], chunked_sizes[key] / sizes[key])
    if key not in peer or names.get(key) is None:
        print("%-28s %8.0f ms %22s" % (labels[key], ms, "(no peer installed)"))
        continue
    print("%-28s %8.0f ms %22s %7.0f ms %6.2fx%s" % (labels[key], ms, names[key], peer[key], ms / max(peer[key], 1), extra))
PY
