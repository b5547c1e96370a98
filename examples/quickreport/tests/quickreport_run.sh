#!/usr/bin/env bash
# Builds the quick report sample and runs it twice headless (the first run makes the sales, the
# second finds them): its start-up method builds a report by commands, keeps it in a .qqr file,
# reads the file back into a new report and runs that to a text file, an HTML page and a PDF
# document in the user's documents folder. The file's bytes, the cells a CSV and an HTML reader
# find, and the printed page are checked.
#   quickreport_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder quickreport)
trap 'rm -rf "$work"' EXIT
sample_build "$work/QuickReport.QZB"
for tool in pdfinfo pdftotext xmllint python3; do
  command -v $tool >/dev/null || { echo "$tool is needed"; exit 1; }
done
docs="$work/documents"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME"
echo "XDG_DOCUMENTS_DIR=\"$docs\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"

for run in first second; do
  rm -rf "$docs" && mkdir -p "$docs"
  said=$("$qzdeskrun" --display=headless "$work/QuickReport.QZB" --data "$work/QuickReport.QZD" 2>"$work/$run.err") ||
    { echo "the $run run failed:"; cat "$work/$run.err"; exit 1; }
  size=$(stat -c %s "$docs/Sales.qqr")
  expected="Report file: $size bytes
Read back: 3 columns
Text file: 1
HTML page: 1
Printed: 1"
  [ "$said" = "$expected" ] || { echo "the $run run said:"; echo "$said"; cat "$work/$run.err"; exit 1; }
  python3 - "$docs" <<'PYEOF' || exit 1
import csv, html.parser, struct, sys
docs = sys.argv[1]
# The report file: the prefix, then one FORM "REPT" in little-endian holding the rest, the
# print settings among it.
data = open(docs + "/Sales.qqr", "rb").read()
assert data[:4] == b"\x80\x1a\x00\x02", data[:4]
assert data[4:8] == b"MROF" and data[12:16] == b"TPER", data[4:16]
assert struct.unpack("<I", data[8:12])[0] == len(data) - 12, "the form's size"
for tag in (b"sreV", b"ngrM", b"daeH", b"rtuF", b"ofnI", b"troS", b" loC", b"kerB", b"dliF", b"ptuO", b"TNRP"):
    assert tag in data, tag
assert data.count(b" loC") == 3 and data.count(b"kerB") == 9, "three columns of three break lines"
# The text file: UTF-8 after its mark, tabs and CR LF.
raw = open(docs + "/Sales.txt", "rb").read()
assert raw.startswith(b"\xef\xbb\xbf") and raw.count(b"\r\n") == 10, raw
rows = list(csv.reader(open(docs + "/Sales.txt", encoding="utf-8-sig", newline=""), delimiter="\t"))
expected = [["region", "item", "amount"], ["North", "Ink", "30"], ["North", "Pens", "12"], ["Total North", "", "42"],
            ["South", "Paper", "8"], ["South", "Pens", "20"], ["Total South", "", "28"], ["West", "Ink", "5"],
            ["Total West", "", "5"], ["All regions", "", "75"]]
assert rows == expected, rows
# The HTML page: its cells, row by row, as the text file has them.
class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None
    def handle_starttag(self, tag, attrs):
        if tag == "tr": self.rows.append([])
        if tag in ("td", "th"): self.cell = ""
    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell.strip())
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None: self.cell += data
page = Cells()
page.feed(open(docs + "/Sale.html", encoding="utf-8").read())
# The default page: the header's texts above the report's rows, the footer's below.
cells = [row for row in page.rows if len(row) == 3]
assert cells[0] == ["Sales", "", "page #P"] and cells[1:-1] == expected and cells[-1] == ["", "", ""], cells
PYEOF
  xmllint --html --noout "$docs/Sale.html" || { echo "the $run page is no HTML"; exit 1; }
  [ "$(pdfinfo "$docs/Sales.pdf" | sed -n 's/^Pages: *//p')" = 1 ] || { echo "the $run report printed on more pages"; exit 1; }
  text=$(pdftotext -layout "$docs/Sales.pdf" -)
  for line in "Sales +page 1" "North +Ink +30" "Total North +42" "Total South +28" "All regions +75"; do
    grep -Eq "$line" <<<"$text" || { echo "the $run printed report does not show \"$line\":"; echo "$text"; exit 1; }
  done
done
echo "quick report sample done"
