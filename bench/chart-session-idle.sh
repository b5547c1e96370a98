#!/usr/bin/env bash
# A chart edited in a window of its own, left alone under Xvfb: the processor time the program
# takes over 5 seconds, as a share of one core (the window's loop waits for events, it never
# polls). Runs the chart editing sample (examples/chartedit) with the chart plug-in:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=ON
#   cmake --build build/release --target qzdeskrun qzbuild QzChart
#   bash bench/chart-session-idle.sh [build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build/release}" && pwd)
if [ -z "${DISPLAY:-}" ]; then exec bash scripts/with-xvfb bash "$0" "$BUILD"; fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QZ_PLUGIN_FOLDERS="$BUILD/chartplugin" HOME="$WORK"
"$BUILD/bin/qzbuild" examples/chartedit "$WORK/ChartEdit.QZB" >/dev/null
"$BUILD/bin/qzdeskrun" --x11 --events bench/chartidle/session.events "$WORK/ChartEdit.QZB" \
  --data "$WORK/ChartEdit.QZD" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 600); do xdotool search --name '^vChart$' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --name '^vChart$' >/dev/null 2>&1 || { echo "no chart window"; kill "$pid"; exit 1; }
sleep 1
hz=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 5
after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
used=$((after - before))
echo "an idle chart window: $used ticks of $((5 * hz)) in 5 seconds ($(awk -v u="$used" -v t="$((5 * hz))" 'BEGIN { printf "%.2f", 100 * u / t }') % of a core)"
