#!/usr/bin/env bash
# Two processes print at once, each to the file its own print options name: the main process its
# 240 sales with subtotals (7 pages, the grand total on the last), the other two pages of lines;
# once with the other process's options set first, once with this one's. Then two processes with
# print jobs at once, and one printing without a job while another's job is open; one saved by
# the PDF printer's automatic saving, then a page of the main process's to its own file. Then three
# processes, the second paused while it waits for the session: the third prints meanwhile.
# Both documents must be whole, and both processes must say so. Then a process that ends with its
# print job open has the job printed, and one stopped at the quit with its job open drops it and the
# program says so.
#   printprocesses_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/printprocesses-run-XXXXXX)
trap "[ -n \"${QZ_KEEP:-}\" ] || rm -rf \"$work\"" EXIT
sample_build "$work/PrintProcesses.QZB"
docs="$work/documents"
use_documents_folder "$work/config" "$docs"
said=$(QZ_QUIT_WAIT_TICKS=30 "$qzdeskrun" --display=headless "$work/PrintProcesses.QZB" --data "$work/PrintProcesses.QZD" 2>"$work/err") ||
  { echo "the run failed:"; cat "$work/err"; exit 1; }
echo "$said"
[ "$said" = "main OK=1 pages=7; child OK=1
main OK=1 pages=7; child OK=1
A OK=1;B OK=1;
A OK=1;B OK=1;
saved OK=1; main OK=1
while paused HT state=2; then HTP; T OK=1;P OK=1;" ] || { echo "the processes said: $said"; cat "$work/err"; exit 1; }
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
for n in "" 2; do
  [ "$(pages "$docs/main$n.pdf")" = 7 ] || { echo "main$n.pdf has $(pages "$docs/main$n.pdf") pages"; exit 1; }
  [ "$(pages "$docs/child$n.pdf")" = 2 ] || { echo "child$n.pdf has $(pages "$docs/child$n.pdf") pages"; exit 1; }
  main=$(pdftotext -layout "$docs/main$n.pdf" -)
  # 1 + 2 + ... + 240
  grep -q 'Grand total *28920' <<<"$main" || { echo "main$n.pdf has no grand total:"; tail -20 <<<"$main"; exit 1; }
  for region in North South East West Centre Isles; do
    grep -q "Subtotal of $region" <<<"$main" || { echo "main$n.pdf has no subtotal of $region"; exit 1; }
  done
  ! grep -q 'Region line' <<<"$main" || { echo "main$n.pdf has the other process's lines"; exit 1; }
  child=$(pdftotext -layout "$docs/child$n.pdf" -)
  [ "$(grep -c 'Region line' <<<"$child")" = 30 ] && ! grep -q 'Item ' <<<"$child" ||
    { echo "child$n.pdf is not the other process's 30 lines:"; head <<<"$child"; exit 1; }
done
# Each job's five pages, one line each, in its own document, whoever asked to print meanwhile.
for job in "jobA1 A" "jobB1 B" "jobA2 A"; do
  set -- $job
  [ "$(pages "$docs/$1.pdf")" = 5 ] || { echo "$1.pdf has $(pages "$docs/$1.pdf") pages"; exit 1; }
  for page in 1 2 3 4 5; do
    [ "$(pdftotext -f $page -l $page "$docs/$1.pdf" - | grep -c ' page ')" = 1 ] &&
      pdftotext -f $page -l $page "$docs/$1.pdf" - | grep -q "^$2 page $page\$" ||
      { echo "page $page of $1.pdf is not $2's page $page:"; pdftotext -f $page -l $page "$docs/$1.pdf" -; exit 1; }
  done
done
[ "$(pages "$docs/rowsB2.pdf")" = 1 ] && [ "$(pdftotext "$docs/rowsB2.pdf" - | grep -c '^B line [123]$')" = 3 ] ||
  { echo "the lines printed without a job while a job was open are not in their own document"; exit 1; }
# The page the main process printed after the other's automatic saving is in its own file.
[ "$(pages "$docs/auto3.pdf")" = 1 ] && pdftotext "$docs/auto3.pdf" - | grep -q 'Saved line' &&
  [ "$(pages "$docs/main3.pdf")" = 1 ] && pdftotext "$docs/main3.pdf" - | grep -q 'Main line' ||
  { echo "the page printed after another process's automatic saving is not in its own file"; ls "$docs"; exit 1; }
# Each of the three processes' page whole in its own file, the paused one's too.
for doc in "held4 Held line" "paused4 P waiting line" "third4 T waiting line"; do
  set -- $doc
  [ "$(pages "$docs/$1.pdf")" = 1 ] && [ "$(pdftotext "$docs/$1.pdf" - | grep -c 'line')" = 1 ] &&
    pdftotext "$docs/$1.pdf" - | grep -q "^${doc#* }\$" || { echo "$1.pdf is not its process's one page:"; pdftotext "$docs/$1.pdf" -; exit 1; }
done
[ "$(pages "$docs/jobleft.pdf")" = 1 ] && [ "$(pdftotext "$docs/jobleft.pdf" - | grep -c 'Left line')" = 3 ] ||
  { echo "the job left open at the process's end was not printed whole"; exit 1; }
[ ! -e "$docs/jobstopped.pdf" ] || { echo "the job of the process stopped at the quit was written"; exit 1; }
grep -q 'the print job of the process "Job stopped" was not printed' "$work/err" ||
  { echo "nothing said of the job the quit dropped:"; cat "$work/err"; exit 1; }
echo "print processes sample done"
