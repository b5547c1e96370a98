#!/usr/bin/env bash
# The application server's load run in the optimised build, over the endpoint and the legacy
# transports, with and without 50 idle sessions beside the 32 working clients; the figures (rate
# and p99 latency of each) are appended to bench/server-load.txt.
#   QZ_JOBS=3 bash bench/server-load.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B build/release-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=ON >/dev/null
cmake --build build/release-test -j "${QZ_JOBS:-$(nproc)}" --target qz_network_server_tests qzserver qzbuild
figures=$PWD/bench/server-load.txt
echo "# $(date -u +%F) $(git rev-parse --short HEAD)" >> "$figures"
for transport in endpoint legacy; do
  for idle in 0 50; do
    (cd build/release-test/network/server &&
     QZ_LOAD_TRANSPORT=$transport QZ_LOAD_IDLE=$idle QZ_LOAD_FIGURES="$figures" ./qz_network_server_tests \
       --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ServerLoad.*)
  done
done
tail -5 "$figures"
