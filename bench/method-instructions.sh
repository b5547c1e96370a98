#!/usr/bin/env bash
# Instructions a project method call and a round of the method-text loop take, counted by
# callgrind: steadier than times on a loaded machine. The methods are bench/methods'; each piece
# runs once large and once at its smallest, and the difference is divided by the calls (Fib(22):
# 57,313 calls) or rounds (100,000). Needs valgrind and a release build:
#   cmake -S . -B build/bench -G Ninja -DQZ_BENCH=ON -DQZ_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   cmake --build build/bench --target qzdeskrun qzbuild
#   bash bench/method-instructions.sh [build/bench/bin] [QZDESKRUN]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/bench/bin}
QZDESKRUN=${2:-$BIN/qzdeskrun}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A copy of bench/methods whose start-up method runs one piece of work.
make_case() {  # NAME STARTUP [LOOP_ROUNDS]
  cp -r bench/methods "$WORK/$1"
  printf '%s\nAlert(String($r))\n' "$2" >"$WORK/$1/database-methods/onStartup.txt"
  if [ -n "${3:-}" ]; then sed -i "s/1000000/$3/" "$WORK/$1/methods/Loop_work.txt"; fi
  "$BIN/qzbuild" "$WORK/$1" "$WORK/$1.QZB" >/dev/null
}
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$WORK/$1.cg" "$QZDESKRUN" "$WORK/$1.QZB" 2>&1 |
    sed -n 's/.*refs: *//p' | tr -d ,
}
make_case fib '$r:=Fib(22)'
make_case fib0 '$r:=Fib(1)'
make_case loop '$r:=Loop_work' 100000
make_case loop0 '$r:=Loop_work' 1
fib=$(( ($(instructions fib) - $(instructions fib0)) / 57313 ))
loop=$(( ($(instructions loop) - $(instructions loop0)) / 100000 ))
echo "instructions per Fib call: $fib"
echo "instructions per loop round (arithmetic, a text, a call of Twice): $loop"
