#!/usr/bin/env bash
# Builds the quick report sample and runs it twice headless (the first run makes the sales, the
# second finds them): its start-up method builds a report by commands, keeps it in a .qqr file,
# reads the file back into a new report and runs that to a text file, an HTML page and a PDF
# document in the user's documents folder (a file that cannot be written and a report of no sales
# fail, only the first with an error), and shows it in the report viewer (the test viewer
# plug-in, which keeps the text it is handed). The file's bytes, the cells a CSV and an HTML
# reader find, the printed page, every line of a row taller than a page and the viewer's SYLK text
# are checked. Then the user mode's report editor plays
# editor.events headless and, when Xvfb is there, under X11 (the snapshots of both the same):
# two fields dropped, a column resized, a sort, a sum, bold titles, the report printed, saved as
# a .qqr file and run to HTML; the editor opened again on the design Done kept; then the entry
# form's report area, which the quick report editor draws, takes clicks in and resizes columns in.
#   quickreport_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER VIEWER_PLUGIN_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3 viewer=$4
work=$(sample_work_folder quickreport)
trap 'rm -rf "$work"' EXIT
sample_build "$work/QuickReport.QZB"
for tool in pdfinfo pdftotext pdffonts xmllint python3; do
  command -v $tool >/dev/null || { echo "$tool is needed"; exit 1; }
done
docs="$work/documents"
use_documents_folder "$work/config" "$docs"

for run in first second; do
  rm -rf "$docs" "$work/viewer.log"* && mkdir -p "$docs"
  said=$(QZ_PLUGIN_FOLDERS="$viewer" QZ_TEST_PLUGIN_LOG="$work/viewer.log" "$qzdeskrun" --display=headless "$work/QuickReport.QZB" --data "$work/QuickReport.QZD" 2>"$work/$run.err") ||
    { echo "the $run run failed:"; cat "$work/$run.err"; exit 1; }
  size=$(stat -c %s "$docs/Sales.qqr")
  expected="Report file: $size bytes
Read back: 3 columns
Text file: 1
HTML page: 1
Printed: 1
Tall row: 1
Unwritable: error -1, OK 0
No sales: error 0, OK 0
Viewer: 1"
  [ "$said" = "$expected" ] || { echo "the $run run said:"; echo "$said"; cat "$work/$run.err"; exit 1; }
  python3 -S - "$docs" "$(dirname "$0")" "$work/viewer.log" <<'PYEOF' || exit 1
import csv, struct, sys
docs = sys.argv[1]
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from html_cells import page_rows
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
# The default page: the header's texts above the report's rows, the footer's below.
cells = [row for row in page_rows(docs + "/Sale.html") if len(row) == 3]
assert cells[0] == ["Sales", "", "page 1"] and cells[1:-1] == expected and cells[-1] == ["", "", ""], cells
# The viewer was handed the whole SYLK text under its selector: records ended by CR alone, the
# identification first, the end last, and the same cells row by row.
log = open(sys.argv[3]).read()
assert "Tessara 2000\n" in log, log
sylk = open(sys.argv[3] + ".text", "rb").read().decode("ascii")
assert "text %d bytes" % len(sylk) in log, log
assert "\n" not in sylk and sylk.startswith("ID;PQZREPORT;N;E\r") and sylk.endswith("\rE\r"), sylk
grid, y = {}, 0
for record in sylk.split("\r")[:-1]:
    fields = record.split(";")
    if fields[0] not in ("C", "F"):
        continue
    # A row is named once, by the first record on it.
    for field in fields[1:]:
        if field[:1] == "Y":
            y = int(field[1:])
        elif field[:1] == "K" and fields[0] == "C":
            grid.setdefault(y, []).append(field[1:].strip('"'))
assert [grid[k] for k in sorted(grid)] == expected, grid
PYEOF
  xmllint --html --noout "$docs/Sale.html" || { echo "the $run page is no HTML"; exit 1; }
  [ "$(pdfinfo "$docs/Sales.pdf" | sed -n 's/^Pages: *//p')" = 1 ] || { echo "the $run report printed on more pages"; exit 1; }
  # The note taller than a page: every one of its lines, on the pages it takes.
  [ "$(pdfinfo "$docs/Tall.pdf" | sed -n 's/^Pages: *//p')" -ge 2 ] || { echo "the $run tall row took one page"; exit 1; }
  notes=$(pdftotext -raw "$docs/Tall.pdf" - | grep -Eo 'Note[0-9]+' | sort -u | wc -l)
  [ "$notes" = 120 ] || { echo "the $run tall row printed $notes of its 120 lines"; exit 1; }
  text=$(pdftotext -layout "$docs/Sales.pdf" -)
  for line in "Sales +page 1" "North +Ink +30" "Total North +42" "Total South +28" "All regions +75"; do
    grep -Eq "$line" <<<"$text" || { echo "the $run printed report does not show \"$line\":"; echo "$text"; exit 1; }
  done
done
# The editor in the user mode, on the sales the runs made.
editor_run() {  # MODE FOLDER [with-xvfb]
  local mode=$1 folder=$2
  shift 2
  rm -rf "$docs" "$work/$folder" && mkdir -p "$docs" "$work/$folder"
  "$@" "$qzdeskrun" "--display=$mode" --user-mode --events "$sample/tests/editor.events" --snapshots "$work/$folder" \
    "$work/QuickReport.QZB" --data "$work/QuickReport.QZD" >"$work/$folder.out" 2>"$work/$folder.err" ||
    { echo "the $mode run of the editor failed:"; cat "$work/$folder.out" "$work/$folder.err"; exit 1; }
  [ ! -s "$work/$folder.out" ] || { echo "the $mode run of the editor said:"; cat "$work/$folder.out"; exit 1; }
  for f in "Sale report.pdf" Sale.qqr Sale.html Sale.txt Area.txt; do
    [ -s "$docs/$f" ] || { echo "the $mode editor wrote no $f:"; ls -la "$docs"; cat "$work/$folder.err"; exit 1; }
  done
  [ "$(pdfinfo "$docs/Sale report.pdf" | sed -n 's/^Pages: *//p')" = 1 ] || { echo "the $mode editor printed more pages"; exit 1; }
  # Sorted on the region, each region's amounts summed under them, the total last.
  local text
  text=$(pdftotext -layout "$docs/Sale report.pdf" - | grep -Eo '[A-Za-z0-9]+' | tr '\n' ' ')
  [ "$text" = "region amount North 12 North 30 Total North 42 South 20 South 8 Total South 28 West 5 Total West 5 75 " ] ||
    { echo "the $mode editor printed: $text"; exit 1; }
  # The formatting dialog's method made the titles bold.
  pdffonts "$docs/Sale report.pdf" | grep -q "Bold" || { echo "the $mode editor printed no bold title"; exit 1; }
  # Opened again, the editor had the design Done kept: its text file is the printed report.
  text=$(grep -Eo '[A-Za-z0-9]+' "$docs/Sale.txt" | tr '\n' ' ')
  [ "$text" = "region amount North 12 North 30 Total North 42 South 20 South 8 Total South 28 West 5 Total West 5 75 " ] ||
    { echo "the $mode editor opened again wrote: $text"; exit 1; }
  python3 -S - "$docs" "$(dirname "$0")" <<'PYEOF' || exit 1
import struct, sys
docs = sys.argv[1]
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from html_cells import page_rows
data = open(docs + "/Sale.qqr", "rb").read()
assert data[:4] == b"\x80\x1a\x00\x02" and data[4:8] == b"MROF" and data[12:16] == b"TPER", data[:16]
assert struct.unpack("<I", data[8:12])[0] == len(data) - 12, "the form's size"
# Two columns, one sort level: two break lines a column (the region's and the total).
assert data.count(b" loC") == 2 and data.count(b"kerB") == 4, (data.count(b" loC"), data.count(b"kerB"))
sort = data.index(b"troS")
assert struct.unpack("<I", data[sort + 4:sort + 8])[0] >= 2, "a sort level"
rows = [row for row in page_rows(docs + "/Sale.html") if len(row) == 2]
assert rows == [["region", "amount"], ["North", "12"], ["North", "30"], ["Total North", "42"], ["South", "20"],
                ["South", "8"], ["Total South", "28"], ["West", "5"], ["Total West", "5"], ["", "75"]], rows
PYEOF
  xmllint --html --noout "$docs/Sale.html" || { echo "the $mode editor's page is no HTML"; exit 1; }
  for png in dropped escaped narrowed designed area areaclick arearesized opened; do
    [ -s "$work/$folder/$png.png" ] || { echo "the $mode editor took no $png snapshot"; exit 1; }
  done
  # The entry form's report area: its report as its method ran it, and the new sale's region
  # still empty (no text right of the caret) for all the run walked the sales.
  text=$(grep -Eo '[A-Za-z0-9]+' "$docs/Area.txt" | tr '\n' ' ')
  [ "$text" = "region amount North 12 North 30 42 South 20 South 8 28 West 5 5 " ] ||
    { echo "the $mode entry form's area wrote: $text"; exit 1; }
  ! has_pixel "$folder" area 100 22 298 38 'r < 128' || { echo "the $mode entry form's new sale lost its fields"; exit 1; }
  # A row's double-click opened a saved sale: its region is there.
  has_pixel "$folder" opened 100 22 298 38 'r < 128' || { echo "the $mode list's double-click opened no sale"; exit 1; }
  # Drawn by the editor: its grey ground, the region's title cell white, then chosen (black)
  # after the click.
  expect_pixels "$folder" area 430,240=#ECECEC 235,155=#FFFFFF
  expect_pixels "$folder" areaclick 430,240=#ECECEC 235,155=#000000 300,155=#FFFFFF 206,175=#FFFFFF 330,175=#FFFFFF
  # Its edge dragged 40 px left, the region's column ends at x 206, the amount's before 330.
  expect_pixels "$folder" arearesized 206,175=#A0A0A0 330,175=#ECECEC
  # Dragged away 26 px vertically the column kept its width: the picture of before the drag.
  cmp -s "$work/$folder/dropped.png" "$work/$folder/escaped.png" || { echo "the $mode editor's column changed"; exit 1; }
  # Dragged level past its left edge it stopped at 10 px: the chosen (black) column ends at its
  # grid line at x 127, the background after it.
  expect_pixels "$folder" narrowed 122,100=#000000 126,100=#000000 128,100=#ECECEC
}
editor_run headless editor-headless
if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
  editor_run x11 editor-x11 bash "$(dirname "$0")/../../../scripts/with-xvfb"
  for png in dropped escaped narrowed designed area areaclick arearesized opened; do
    cmp -s "$work/editor-headless/$png.png" "$work/editor-x11/$png.png" ||
      { echo "the editor's $png snapshot differs between headless and X11"; exit 1; }
  done
  echo "the editor played headless and on X11, same snapshots"
fi
echo "quick report sample done"
