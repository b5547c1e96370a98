#!/usr/bin/env bash
# 100,000 saves with a trigger answering 0 next to the same saves without a trigger, in one run
# of qzdeskrun (bench/triggers); prints both times and their ratio. With a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzdeskrun qzbuild
#   bash bench/trigger-saves.sh [build/release/bin]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/bin}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BIN/qzbuild" bench/triggers "$WORK/TriggerBench.QZB"
"$BIN/qzdeskrun" "$WORK/TriggerBench.QZB" --data "$WORK/TriggerBench.QZD"
