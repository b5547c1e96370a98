#!/usr/bin/env bash
# The ledger's transactions at full size in the optimised build, qzserver over TLS with clients
# that run the application: 30 clients with five killed (SIGKILL) and started again and one
# server restart under them, then 40 clients for the figures alone. Each run checks that every
# counter is its client's last acknowledged transaction and that no client met a data file that
# stayed busy; the figures (transactions a second, p50, p99, the longest) are appended to
# bench/server-transactions.txt.
#   QZ_JOBS=4 bash bench/server-transactions.sh   (QZ_BUILD_DIR chooses the build folder,
#   QZ_LEDGER_SECONDS how long each run lasts: 180 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QZ_BUILD_DIR:-build/release-test}
# The optimised build of scripts/test-release, configured there when it is not yet.
[ -f "$build/build.ninja" ] || QZ_BUILD_ONLY=1 bash scripts/test-release
cmake --build "$build" -j "${QZ_JOBS:-$(nproc)}" --target qzserver qzdeskrun qzbuild
bin=$PWD/$build/bin
seconds=${QZ_LEDGER_SECONDS:-180}
figures=$PWD/bench/server-transactions.txt
echo "# $(date -u +%F) $(git rev-parse --short HEAD), load average $(cut -d' ' -f1 /proc/loadavg)" >> "$figures"
export QZ_DISPLAY=headless
run() { python3 examples/transactions/tests/transactions_run.py "$bin/qzbuild" "$bin/qzdeskrun" "$bin/qzserver" \
  "$PWD/examples/transactions" --report "$figures" "$@"; }
run --clients 30 --seconds "$seconds" --kills 5 --restart
run --clients 40 --seconds "$seconds" --kills 0 --no-sequence --max-p99 1000
tail -3 "$figures"
