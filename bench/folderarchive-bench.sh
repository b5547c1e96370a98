#!/usr/bin/env bash
# The folder archive side by side with tar and gzip in one run: qzfolderarchive pack and unpack
# of a generated tree of about 50 MB (text, repeated records and random bytes in many folders),
# and tar -czf and tar -xzf of the same tree. Prints each time, tar's and their ratio, and the
# archive sizes. Needs a release build:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF
#   cmake --build build/release --target qzfolderarchive
#   bash bench/folderarchive-bench.sh [build/release/bin] [megabytes] [pack options...]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(cd "${1:-build/release/bin}" && pwd)
MB=${2:-50}
shift $(( $# > 2 ? 2 : $# ))
OPTIONS=("$@")
[ ${#OPTIONS[@]} -gt 0 ] || OPTIONS=(--compression 1)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/tree" "$MB" <<'PY'
import os, random, sys
root, mb = sys.argv[1], float(sys.argv[2])
random.seed(50)
words = [b"lorem", b"ipsum", b"dolor", b"sit", b"amet", b"invoice", b"customer", b"total"]
record = bytes(range(64)) * 4
written = i = 0
while written < mb * 1048576:
    folder = os.path.join(root, "f%02d" % (i % 30), "s%d" % (i % 9))
    os.makedirs(folder, exist_ok=True)
    kind, size = i % 3, random.choice([200, 4000, 30000, 120000])
    if kind == 0:
        data = b" ".join(random.choice(words) for _ in range(size // 6 + 1))[:size]
    elif kind == 1:
        data = (record * (size // len(record) + 1))[:size]
    else:
        data = os.urandom(size)
    with open(os.path.join(folder, "file%05d.bin" % i), "wb") as out:
        out.write(data)
    written += size
    i += 1
print("tree: %d files, %.1f MB" % (i, written / 1048576))
PY

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
ratio() { echo "scale=2; $1 / $2" | bc; }

pack=$(seconds "$BIN/qzfolderarchive" pack "${OPTIONS[@]}" "$WORK/out/tree.arc" "$WORK/tree")
tarc=$(seconds tar -czf "$WORK/tree.tgz" -C "$WORK" tree)
mkdir -p "$WORK/un" "$WORK/untar"
unpack=$(seconds "$BIN/qzfolderarchive" unpack "$WORK/out/tree.arc" "$WORK/un")
tarx=$(seconds tar -xzf "$WORK/tree.tgz" -C "$WORK/untar")
diff -r "$WORK/tree" "$WORK/un/tree" >/dev/null
archive=$(du -cb "$WORK"/out/tree*.arc | tail -1 | cut -f1)
tgz=$(stat -c %s "$WORK/tree.tgz")
printf "pack     %7.2f s   tar -czf %7.2f s   ratio %s\n" "$pack" "$tarc" "$(ratio "$pack" "$tarc")"
printf "unpack   %7.2f s   tar -xzf %7.2f s   ratio %s\n" "$unpack" "$tarx" "$(ratio "$unpack" "$tarx")"
printf "size     %10d   .tgz %10d   ratio %s   (pack %s)\n" "$archive" "$tgz" "$(ratio "$archive" "$tgz")" "${OPTIONS[*]}"
