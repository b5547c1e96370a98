#!/usr/bin/env bash
# Builds the printing sample, makes its people with a first run, then plays its event script in
# the user mode as a user would, headless and under X11 when a display is there: the page setup
# turned to landscape Letter, the selection printed with its list form, labels drawn in the
# label editor (a text and a list of fields, a frame, the text red and framed by a key, two by
# three a sheet), and a quick
# report previewed (two pages; headless the preview says so on standard output) and written as
# a text file, and the people by city printed with their subtotals (at once, then through the
# print dialogs up to the second page), and one print job of form areas, subtotals and labels
# after its job dialog, and the youngest as labels of the list form; then the label document
# saved by the editor printed by its name alone, an empty selection by city (no group's subtotal),
# a document that cannot be written, and names in Chinese drawn headless by a CJK font. The PDF files must be in the user's documents folder with their pages and
# the records' texts in them.
#   printing_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder printing)
trap 'rm -rf "$work"' EXIT
sample_build "$work/Printing.QZB"
command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null || { echo "pdfinfo and pdftotext (poppler-utils) are needed"; exit 1; }

pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
page_size() { pdfinfo "$1" | sed -n 's/^Page size: *\([0-9.]* x [0-9.]*\) pts.*/\1/p'; }

run() {  # MODE FOLDER
  mkdir -p "$work/$2"
  rm -f "$work/Printing.QZD"*
  # One folder for both runs: the quick report's dialog shows its path, and the snapshots must match.
  local docs="$work/documents"
  rm -rf "$docs"
  use_documents_folder "$work/config-$2" "$docs"
  [ "$("$qzdeskrun" --display=headless "$work/Printing.QZB" --data "$work/Printing.QZD" 2>"$work/$2.make.err")" = \
    "45 people to print." ] || { echo "the people were not made:"; cat "$work/$2.make.err"; exit 1; }
  # Only the headless preview leaves a trace on standard output.
  local said=""
  [ "$1" = headless ] && said="Preview of Person report: 2 pages"
  play_events "$1" "$2" print.events "$said" "$work/Printing.QZB" "$work/Printing.QZD" --user-mode
  local list="$docs/List.pdf" labels="$docs/Person labels.pdf" report="$docs/Person.txt"
  for f in "$list" "$labels" "$report"; do
    [ -s "$f" ] || { echo "the $1 run wrote no $(basename "$f"):"; ls -la "$docs" 2>&1; cat "$work/$2.print.err"; exit 1; }
  done
  # Landscape Letter: 576 printable points, 26 rows of 20 a page; labels 10 a sheet.
  [ "$(page_size "$list")" = "792 x 612" ] || { echo "the $1 list is on $(page_size "$list")"; exit 1; }
  [ "$(pages "$list")" = 2 ] || { echo "the $1 list has $(pages "$list") pages"; exit 1; }
  [ "$(pages "$labels")" = 8 ] || { echo "the $1 labels have $(pages "$labels") pages"; exit 1; }
  local text
  text=$(pdftotext -layout "$list" -)
  for t in "Name" "Person 1 " "Person 26" "Person 45" "Brest" "People printed from the user mode."; do
    grep -q "$t" <<<"$text" || { echo "the $1 list does not show \"$t\":"; echo "$text" | head -40; exit 1; }
  done
  # The first page ends with the 26th person, the second starts with the 27th under its header.
  [ "$(pdftotext -f 2 -l 2 "$list" - | grep -m1 -o 'Person [0-9]*')" = "Person 27" ] ||
    { echo "the $1 list's second page does not start at the 27th person"; exit 1; }
  text=$(pdftotext "$labels" -)
  for t in "Our people" "Person 1 Paris" "Person 2 Lyon" "Person 45"; do
    grep -q "$t" <<<"$text" || { echo "the $1 labels do not show \"$t\""; echo "$text" | head; exit 1; }
  done
  # The label made in the editor was saved beside the structure as a label document.
  [ "$(head -c 4 "$work/Our labels.qlb" 2>/dev/null)" = MROF ] || { echo "the $1 run saved no label document"; ls "$work"; exit 1; }
  # The saved document printed by its name alone, as Print labels([Person];"Our labels";*) asks.
  said=$("$qzdeskrun" --display=headless "$work/Printing.QZB" --data "$work/Printing.QZD" 2>"$work/$2.byname.err")
  [ "$said" = $'45 people to print.\nLabels of Our labels: OK 1, error 0.\nNo one by city: OK 1, error 0.\nNowhere to write: OK 0, error -1, says where and why: 1.\nChinese: OK 1, error 0.' ] ||
    { echo "the $1 labels by name, the empty groups or the impossible document failed:"; echo "$said"; cat "$work/$2.byname.err"; exit 1; }
  [ "$(pages "$docs/Person 2.pdf")" = 8 ] && [ "$(grep -c "Our people" <<<"$(pdftotext "$docs/Person 2.pdf" -)")" = 45 ] || { echo "the $1 labels by name are not 45 labels on 8 pages:"; ls -la "$docs"; exit 1; }
  text=$(pdftotext -layout "$docs/Subtotals 3.pdf" -)
  ! grep -q 'Subtotal of' <<<"$text" && [ "$(grep -c 'Total of the ages' <<<"$text")" = 1 ] ||
    { echo "the $1 empty selection prints groups:"; echo "$text"; exit 1; }
  # Headless, the names in Chinese are drawn by a CJK font of the machine (Debian's fonts-wqy-microhei,
  # or whichever CJK font fontconfig prefers where several are installed).
  text=$(pdftotext "$work/Chinese.pdf" -)
  grep -q '王小明 Москва' <<<"$text" && grep -q '北京' <<<"$text" || { echo "the $1 Chinese names do not print:"; echo "$text"; exit 1; }
  if [ -d /usr/share/fonts/truetype/wqy ] && command -v pdffonts >/dev/null; then
    pdffonts "$work/Chinese.pdf" | grep -Eq 'WenQuanYi|DroidSansFallback|NotoSans(Mono)?CJK|NotoSerifCJK' || { echo "the $1 Chinese names are in no CJK font:"; pdffonts "$work/Chinese.pdf"; exit 1; }
  fi
  rm -f "$work/Our labels.qlb"
  # The frame drawn in the editor, after its handle pulled it in: a full sheet's first label (18
  # points in, 255 x 113) has its left edge 8 points in and its right edge 238 points in, from 43
  # to 103 points down; the text moved right with the mouse is chosen when the labels are saved.
  pdftoppm -r 72 -f 2 -l 2 -png -singlefile "$labels" "$work/$2/labelsheet"
  has_pixel "$2" labelsheet 24 70 29 90 'r < 100' || { echo "the $1 labels have no frame's left edge"; exit 1; }
  has_pixel "$2" labelsheet 254 70 259 90 'r < 100' || { echo "the $1 labels' frame was not made smaller"; exit 1; }
  ! has_pixel "$2" labelsheet 262 70 270 90 'r < 100' || { echo "the $1 labels' frame kept its first size"; exit 1; }
  has_pixel "$2" frame 36 115 44 155 'r < 160' || { echo "the $1 editor did not show the frame drawn"; exit 1; }
  # The text made red in the colour pop-up, and the frame Command-2 put 2 points around it (its
  # left edge 2 points left of the text, its top 2 points above) in the text's look.
  has_pixel "$2" labelsheet 40 24 88 34 'r > 150 and g < 100' || { echo "the $1 labels' text is not red"; exit 1; }
  has_pixel "$2" labelsheet 35 26 37 34 'r > 150 and g < 100' || { echo "the $1 labels' text has no frame"; exit 1; }
  has_pixel "$2" labelsheet 50 21 80 23 'r > 150 and g < 100' || { echo "the $1 labels' text frame has no top"; exit 1; }
  ! has_pixel "$2" labelsheet 30 10 34 40 'r > 150 and g < 100' || { echo "the $1 labels' text frame is too wide"; exit 1; }
  # The pop-ups show the text's look: its frame pattern (the first, the foreground colour) in
  # black, its foreground colour red.
  has_pixel "$2" labels 52 562 64 574 'r < 60 and g < 60' || { echo "the $1 frame pop-up shows no pattern"; exit 1; }
  has_pixel "$2" labels 104 562 116 574 'r > 200 and g < 60' || { echo "the $1 colour pop-up is not red"; exit 1; }
  # Six labels a sheet, the first sheet from its second label.
  [ "$(grep -c 'Our people' <<<"$(pdftotext -f 1 -l 1 "$labels" -)")" = 5 ] || { echo "the $1 first sheet is not 5 labels"; exit 1; }
  [ "$(grep -c 'Our people' <<<"$(pdftotext -f 2 -l 2 "$labels" -)")" = 6 ] || { echo "the $1 second sheet is not 6 labels"; exit 1; }
  [ "$(head -2 "$report")" = $'\xEF\xBB\xBFname\tage\r\nPerson 1\t21\r' ] || { echo "the $1 report holds:"; head -3 "$report"; exit 1; }
  [ "$(wc -l <"$report")" = 46 ] || { echo "the $1 report has $(wc -l <"$report") lines"; exit 1; }
  # The preview's pages: the column titles and people at the top left of each, only 5 people on the
  # second (landscape Letter, 40 lines a page under the titles, shown at half its size in the middle
  # of a box of 400 points whose top is 36 points down the window).
  for name in preview preview2; do
    has_pixel "$2" "$name" 15 86 60 100 'r < 160' || { echo "the $1 $name.png shows no titles"; exit 1; }
  done
  has_pixel "$2" preview 15 345 60 382 'r < 160' || { echo "the $1 first preview page is not full"; exit 1; }
  ! has_pixel "$2" preview2 15 140 400 382 'r < 160' || { echo "the $1 second preview page is too long"; exit 1; }
  # The people by city: 30 of them, each city's rows then its subtotal, the total of the ages at
  # the end; three pages (landscape Letter, a header of 36 points, rows of 40), each with its header and number.
  local groups="$docs/Subtotals.pdf" asked="$docs/Subtotals 2.pdf"
  for f in "$groups" "$asked"; do
    [ -s "$f" ] || { echo "the $1 run wrote no $(basename "$f"):"; ls -la "$docs" 2>&1; exit 1; }
  done
  [ "$(pages "$groups")" = 3 ] || { echo "the $1 groups have $(pages "$groups") pages"; exit 1; }
  text=$(pdftotext -layout "$groups" -)
  [ "$(grep -c 'People by city' <<<"$text")" = 3 ] || { echo "the $1 groups' header is not on every page:"; echo "$text"; exit 1; }
  [ "$(grep -c 'Person [0-9]' <<<"$text")" = 30 ] || { echo "the $1 groups do not hold 30 people:"; echo "$text"; exit 1; }
  for n in 1 2 3; do grep -q "Page $n\b" <<<"$text" || { echo "the $1 groups have no page $n"; exit 1; }; done
  # Each subtotal follows its city's last row and comes before the next city's first.
  local order
  order=$(awk '/Person [0-9]/ { if ($1 != city) { if (city != "") print "missing " city; city = $1 } }
               /Subtotal of/ { print $3 " " $4; city = "" }
               /Total of the ages/ { print "total " $5 }' <<<"$text" | tr '\n' ';')
  [ "$order" = "Brest 225;Lille 213;Lyon 207;Nice 219;Paris 201;total 1065;" ] ||
    { echo "the $1 groups print \"$order\":"; echo "$text"; exit 1; }
  # Through the dialogs, the print record's last page 2 ends the job after its second page.
  [ "$(pages "$asked")" = 2 ] || { echo "the $1 job up to page 2 has $(pages "$asked") pages"; exit 1; }
  ! pdftotext -layout "$asked" - | grep -q 'Total of the ages' || { echo "the $1 job printed past page 2"; exit 1; }
  # The print job: one A5 document, the rows printed area by area on two pages (each with its
  # header, the second person with the note its form method made room for), then the people by
  # city with their subtotals, then their labels, then the quick report of their ages by city.
  local job="$docs/Job.pdf"
  [ -s "$job" ] || { echo "the $1 run wrote no Job.pdf:"; ls -la "$docs" 2>&1; exit 1; }
  [ "$(page_size "$job")" = "420 x 595" ] || { echo "the $1 job is on $(page_size "$job")"; exit 1; }
  [ "$(pages "$job")" = 6 ] || { echo "the $1 job has $(pages "$job") pages"; exit 1; }
  local rows
  rows=$(pdftotext -f 1 -l 2 -layout "$job" - | grep -oE 'The people of the job|A note on Person [0-9]+|Person [0-9]+' | tr '\n' ';')
  [ "$rows" = "The people of the job;Person 1;Person 2;A note on Person 2;Person 3;The people of the job;Person 4;Person 5;" ] ||
    { echo "the $1 job's rows print \"$rows\""; exit 1; }
  [ "$(pdftotext -f 2 -l 2 "$job" - | grep -m1 -o 'Person [0-9]*')" = "Person 4" ] ||
    { echo "the $1 job's page break did not come after the third person"; exit 1; }
  text=$(pdftotext -f 3 -l 4 -layout "$job" -)
  order=$(awk '/Subtotal of/ { print $3 " " $4 } /Total of the ages/ { print "total " $5 }' <<<"$text" | tr '\n' ';')
  [ "$order" = "Brest 55;Lille 51;Lyon 49;Nice 53;Paris 47;total 255;" ] ||
    { echo "the $1 job's groups print \"$order\":"; echo "$text"; exit 1; }
  text=$(pdftotext -f 5 -l 5 "$job" -)
  for t in "Person 1" "Person 10" "Brest"; do
    grep -q "$t" <<<"$text" || { echo "the $1 job's labels do not show \"$t\""; exit 1; }
  done
  text=$(pdftotext -f 6 -l 6 -raw "$job" -)
  order=$(grep -oE 'Ages in [A-Za-z]+ [0-9]+|All ages [0-9]+' <<<"$text" | tr '\n' ';')
  [ "$order" = "Ages in Brest 55;Ages in Lille 51;Ages in Lyon 49;Ages in Nice 53;Ages in Paris 47;All ages 255;" ] ||
    { echo "the $1 job's quick report prints \"$order\":"; echo "$text"; exit 1; }
  # Labels without a document: the list form's detail a person, the youngest first, one a row
  # (the form has no label width), without the form's header or its break area.
  local formLabels="$docs/Person.pdf"
  [ -s "$formLabels" ] || { echo "the $1 run wrote no Person.pdf:"; ls -la "$docs" 2>&1; exit 1; }
  [ "$(pages "$formLabels")" = 1 ] || { echo "the $1 form labels have $(pages "$formLabels") pages"; exit 1; }
  text=$(pdftotext -layout "$formLabels" -)
  [ "$(grep -oE 'Person [0-9]+' <<<"$text" | tr '\n' ';')" = "Person 1;Person 2;Person 3;Person 4;Person 5;" ] ||
    { echo "the $1 form labels print:"; echo "$text"; exit 1; }
  # Each label is one row of the form: the name, the city and the age side by side.
  grep -qE '^ *Person 5 +[A-Z][a-z]+ +25 *$' <<<"$text" || { echo "the $1 form labels are not rows of the form:"; echo "$text"; exit 1; }
  ! grep -qE 'Name|People printed' <<<"$text" || { echo "the $1 form labels print the form's header or break:"; echo "$text"; exit 1; }
  expect_snapshots "$2" pagesetup frame labels preview preview2 printjob jobsettings
}

play_headless_and_x11
x11_was_played || exit 0
