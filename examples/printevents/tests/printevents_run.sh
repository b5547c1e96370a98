#!/usr/bin/env bash
# The print events sample: built, run headless; its PDF files are read back with pdftotext: the
# selection printed whole, the one cancelled written not at all, the cancelled area left out, the
# job whose area failed written not at all, the area a process printed alone written as it ended.
#   printevents_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/printevents-run-XXXXXX)
trap "[ -n \"${QZ_KEEP:-}\" ] || rm -rf \"$work\"" EXIT
"$qzbuild" "$sample" "$work/PrintEvents.QZB" >/dev/null 2>"$work/build.err" || { cat "$work/build.err"; exit 1; }
status=0
"$qzdeskrun" --display=headless "$work/PrintEvents.QZB" --data "$work/PrintEvents.QZD" 2>"$work/err" || status=$?
echo "exit $status"
for f in people areas alone; do
  echo "$f.pdf: $(pdftotext "$work/$f.pdf" - | grep -c 'Person [0-9]') names"
done
for f in cancelled shown jobfault; do
  [ ! -e "$work/$f.pdf" ] && echo "$f.pdf: not written"
done
echo "print events sample done"
