#!/usr/bin/env bash
# A million field reads by the test plug-in through the host's field service next to a million
# reads of the same field by a method, in one run of qzdeskrun (bench/pluginreads); prints both
# times and their ratio. The test plug-ins come with the tests; with a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=ON
#   cmake --build build/release --target qzdeskrun qzbuild qz_test_plugins
#   bash bench/plugin-field-reads.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build/release}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QZ_DISPLAY=headless QZ_PLUGIN_FOLDERS="$BUILD/testplugins/main"
"$BUILD/bin/qzbuild" bench/pluginreads "$WORK/PluginReads.QZB"
"$BUILD/bin/qzdeskrun" "$WORK/PluginReads.QZB" --data "$WORK/PluginReads.QZD"
