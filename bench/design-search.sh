#!/usr/bin/env bash
# One full search of the design (Search design into list, a text search in every method and
# form) over a generated application of 2,000 project methods of 50 lines and 200 project forms,
# next to grep -rc over the same method sources, in one run; prints both times, their ratio, and
# the engine's longest step against the results window's slice of 10 ticks (167 ms). With a
# release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/design-search.sh [build/release/bin]
# METHODS and FORMS (2000 and 200 by default) make a smaller design for a quick check.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SRC="$WORK/src"
mkdir -p "$SRC/methods" "$SRC/forms" "$SRC/database-methods"
cp bench/designsearch/structure.xml "$SRC/"
python3 - "$SRC" "${METHODS:-2000}" "${FORMS:-200}" <<'PY'
import os, sys
src, methods, forms = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for m in range(methods):
    lines = []
    for n in range(50):
        lines.append('vTotal%d:=vTotal%d+%d' % (n % 7, n % 7, n) if n % 10 else '// step %d of method %d' % (n, m))
    lines.append('vNeedle:=vNeedle+1' if m % 20 == 0 else '$x:=%d' % m)
    open(os.path.join(src, 'methods', 'Work%04d.txt' % m), 'w').write('\n'.join(lines) + '\n')
for f in range(forms):
    open(os.path.join(src, 'forms', 'Form%03d.json' % f), 'w').write(
        '{"name": "Form%03d", "pages": [{"objects": [{"class": "text", "name": "t", "rect": [10, 10, 30, 200], "text": "Form"}]}]}' % f)
open(os.path.join(src, 'database-methods', 'onStartup.txt'), 'w').write('\n'.join([
    '$list:=New list',
    '$start:=Milliseconds',
    '// a text search, "contains", in methods and forms: the flags word of the text search',
    'Search design into list($list;8;4;"vNeedle";1;!00-00-00!;"";2+8+16+32+65536+131072)',
    '$ms:=Milliseconds-$start',
    'Alert("search: "+String($ms)+" ms, OK "+String(OK)+", "+String(Count list items($list))+" rows")',
]) + '\n')
PY
"$BIN/qzbuild" "$SRC" "$WORK/Bench.QZB" >/dev/null
out=$(QZ_SEARCH_STEP_REPORT=1 "$BIN/qzdeskrun" --display=headless "$WORK/Bench.QZB" --data "$WORK/Bench.QZD" 2>&1)
echo "$out" | grep -E "^search"
search_ms=$(echo "$out" | sed -nE 's/^search: ([0-9]+) ms.*/\1/p')
step_us=$(echo "$out" | sed -nE 's/^search: longest step ([0-9]+) us/\1/p')
start=$(date +%s%N)
grep -rc vNeedle "$SRC/methods" >/dev/null
grep_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "grep -rc over the method sources: ${grep_ms} ms"
python3 -c "import sys; s, g, st = map(float, sys.argv[1:]); print('search / grep: %.1f' % (s / max(g, 1))); print('longest step: %.1f ms of the 166.7 ms slice (%.0f%%)' % (st / 1000, st / 1666.7))" \
  "$search_ms" "$grep_ms" "$step_us"
