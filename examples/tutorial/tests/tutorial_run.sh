#!/usr/bin/env bash
# The tutorial's application as docs/tutorial.md runs it: built, run headless twice (the second
# run finds the books of the first), its list printed into the documents folder, then its web
# server asked for the static page and the method's page. With x11 (under scripts/with-xvfb), a
# user answers its alerts on the X display, enters a book from its menu bar and quits, and the
# next run counts that book.
#   tutorial_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER [x11]
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3 mode=${4:-headless}
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DOCUMENTS_DIR=$work/documents
mkdir -p "$work/app" "$XDG_DOCUMENTS_DIR"
"$qzbuild" "$sample" "$work/app/Library.QZB"
cp -r "$sample/WebFolder" "$work/app/"
for run in 1 2; do
  "$qzdeskrun" --headless "$work/app/Library.QZB" >"$work/run$run.log" 2>&1
  cat "$work/run$run.log"
  grep -q "^2 of 3 books are from before 1900$" "$work/run$run.log"
  grep -q "^Printed 3 books: OK=1$" "$work/run$run.log"
done
pdftotext "$XDG_DOCUMENTS_DIR/Books.pdf" - | grep -q "Middlemarch"
echo "Books.pdf holds the books"
if [ "$mode" = x11 ]; then
  "$qzdeskrun" --x11 --events "$sample/tests/tutorial.events" "$work/app/Library.QZB" >"$work/x11.log" 2>&1
  cat "$work/x11.log"
  grep -q "^Added: Emma$" "$work/x11.log"
  "$qzdeskrun" --headless "$work/app/Library.QZB" | grep "^3 of 4 books are from before 1900$"
  echo "tutorial x11 run done"
  exit 0
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$qzdeskrun" --headless --web "$port" "$work/app/Library.QZB" >"$work/web.log" 2>&1 &
server=$!
for _ in $(seq 1 300); do grep -q "serving the web" "$work/web.log" && break; sleep 0.1; done
curl -sf "http://127.0.0.1:$port/" | grep -q "/qzaction/web_books"
curl -sf "http://127.0.0.1:$port/qzaction/web_books" | tee "$work/books.html"
echo
grep -q "<li>Dracula (1897)</li><li>Middlemarch (1871)</li><li>Ulysses (1922)</li>" "$work/books.html"
echo "tutorial done"
