#!/usr/bin/env bash
# The "Compact" backup of a data file side by side with `tar -cf - | gzip -6` of the same file, in
# one run: bench/backup builds an application whose data file holds invoices (about 73 MB with
# the default 440,000), backed up whole by qzdeskrun (the structure, a consistent copy of the
# data, the archive with its digests, written and synced) and archived by tar and gzip. Each side
# is the best wall time of three; the data file is synced first, so that neither pays for the
# writes that made it. The goal is a ratio of at most 3. Needs an optimised build:
#   bash scripts/test-release   (or: cmake --build build/release-test --target qzbuild qzdeskrun)
#   bash bench/backup-bench.sh [build/release-test/bin] [invoices]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:-build/release-test/bin}" && pwd)
COUNT=${2:-440000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QZ_DISPLAY=headless XDG_CONFIG_HOME="$WORK/config"

"$BIN/qzbuild" bench/backup "$WORK/Bk.QZB" >/dev/null
echo "$COUNT" >"$WORK/fill.txt"
"$BIN/qzdeskrun" "$WORK/Bk.QZB"
rm "$WORK/fill.txt"
# A first backup writes the settings file, which then asks for the "Compact" compression.
"$BIN/qzdeskrun" "$WORK/Bk.QZB" >/dev/null
settings="$WORK/Preferences/Backup/Backup.xml"
sed -i 's/CompressionRate="[A-Za-z]*"/CompressionRate="Compact"/' "$settings"
grep -q 'CompressionRate="Compact"' "$settings"
sync

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
best() { local best="" t; for _ in 1 2 3; do t=$(seconds "$@" 2>/dev/null); if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi; done; echo "$best"; }
targz() { tar -cf - -C "$WORK" Bk.QZD | gzip -6 >"$WORK/Bk.tgz"; }

backup=$(best "$BIN/qzdeskrun" "$WORK/Bk.QZB")
tarred=$(best targz)
archive=$(ls -t "$WORK"/Bk\[*\].QBK | head -1)
printf "data file %d bytes, %d invoices\n" "$(stat -c %s "$WORK/Bk.QZD")" "$COUNT"
printf "Compact backup %7.2f s   tar | gzip -6 %7.2f s   ratio %s\n" "$backup" "$tarred" "$(echo "scale=2; $backup / $tarred" | bc)"
printf "archive %10d   .tgz %10d   ratio %s\n" "$(stat -c %s "$archive")" "$(stat -c %s "$WORK/Bk.tgz")" \
  "$(echo "scale=2; $(stat -c %s "$archive") / $(stat -c %s "$WORK/Bk.tgz")" | bc)"
