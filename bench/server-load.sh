#!/usr/bin/env bash
# The application server's load run in the optimised build, over the endpoint and the legacy
# transports, with and without 50 idle sessions beside the 32 working clients; the figures (rate
# and p99 latency of each) are appended to bench/server-load.txt.
#   QZ_JOBS=3 bash bench/server-load.sh        (QZ_BUILD_DIR chooses the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
build=${QZ_BUILD_DIR:-build/release-test}
# Configured as scripts/test-release does, so that the compiler cache serves it (at -O3 the
# compiler's false overflow warnings stop the build).
opt="-O1 -ftree-vrp -fstrict-aliasing -g -DNDEBUG"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_SANITIZE=OFF -DQZ_TESTS=ON -DQZ_PCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DQZ_TEST_UNIT_OPTIONS=-O0 >/dev/null
cmake --build "$build" -j "${QZ_JOBS:-$(nproc)}" --target qz_network_server_tests qzserver qzbuild
figures=$PWD/bench/server-load.txt
echo "# $(date -u +%F) $(git rev-parse --short HEAD)" >> "$figures"
for transport in endpoint legacy; do
  for idle in 0 50; do
    (cd "$build/network/server" &&
     QZ_LOAD_TRANSPORT=$transport QZ_LOAD_IDLE=$idle QZ_LOAD_FIGURES="$figures" ./qz_network_server_tests \
       --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ServerLoad.*)
  done
done
tail -5 "$figures"
