#!/usr/bin/env bash
# PHP calls of several processes at once beside one process's calls, in one run: one process
# makes ten calls of a tenth of a second each, then six processes make theirs at the same time,
# twice (the first time the pool still starts its interpreters, the second it has them all).
# The pool holds five interpreters, so of six processes one always waits for a call to end.
# Needs php-cgi and a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/php-calls-bench.sh [build/release/bin]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:-build/release/bin}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src/database-methods" "$WORK/app"
cp -r examples/phpcalls/structure.xml examples/phpcalls/methods "$WORK/src/"
cp examples/phpcalls/php/sums.php "$WORK/app/"
cat > "$WORK/src/database-methods/onStartup.txt" <<'M'
$script:="sums.php"
<>vSums:=0
<>vDone:=0
$start:=Milliseconds
$p:=New process("Caller";0;"Caller alone";$script)
While (<>vDone<1)
  Delay process(Current process;1)
End while
ALERT("qz alone "+String(Milliseconds-$start))
For ($round;1;2)
  <>vDone:=0
  <>vLate:=0
  $start:=Milliseconds
  For ($i;1;6)
    $p:=New process("Caller";0;"Caller "+String($i);$script)
  End for
  While (<>vDone<6)
    Delay process(Current process;1)
  End while
  ALERT("qz six"+String($round)+" "+String(Milliseconds-$start)+" "+String(<>vLate))
End for
M
"$BIN/qzbuild" "$WORK/src" "$WORK/app/Bench.QZB" > /dev/null
(cd "$WORK/app" && QZ_DISPLAY=headless "$BIN/qzdeskrun" Bench.QZB > "$WORK/run.txt" 2>&1) || true
grep -q "^qz alone" "$WORK/run.txt" || { cat "$WORK/run.txt"; exit 1; }
awk '
  $1 == "qz" && $2 == "alone" { alone = $3; printf "%-44s %6d ms\n", "one process, 10 calls", alone }
  $1 == "qz" && $2 ~ /^six/ {
    what = $2 == "six1" ? "six processes at once, pool starting" : "six processes at once, pool started"
    printf "%-44s %6d ms  %5.2fx one process  (serial: 6x; processes served only after another ended: %d)\n",
           what, $3, $3 / alone, $4
  }' "$WORK/run.txt"
