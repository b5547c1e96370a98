#!/bin/bash
# The folder archive as a user runs it: a tree of 2,000 files packed with redundancy 4,
# interlacing 2 and 10 MB segments, one byte of a segment flipped, unpacked equal to the tree,
# with the files' type and creator and an access list for everyone; then an archive cut inside
# a segment, which ends with an error and leaves only whole files.
set -euo pipefail
tool=$1
# In the sanitizer build the tool's runs leave the leak check nothing to suppress (fontconfig's
# blocks included), so none has it start the symbolizer at exit: checked without suppressions.
export LSAN_OPTIONS=report_objects=0
work=$(mktemp -d "${TMPDIR:-/tmp}/qzfolderarchive.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(88)
words = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon"]
for i in range(2000):
    folder = os.path.join(root, "dir%02d" % (i % 20), "sub%d" % (i % 7))
    os.makedirs(folder, exist_ok=True)
    size = random.choice([0, 10, 1000, 5000, 20000, 40000])
    data = random.randbytes(size) if i % 4 == 0 else b" ".join(random.choice(words) for _ in range(size // 5 + 1))[:size]
    with open(os.path.join(folder, "file%04d.txt" % i), "wb") as out:
        out.write(data)
with open(os.path.join(root, ".hidden"), "wb") as out:
    out.write(b"kept too")
record = bytearray(60)
record[0:4] = b"AFP\0"
record[16:24] = b"TEXTttxt"
os.setxattr(os.path.join(root, "dir00", "sub0", "file0000.txt"), "user.AFP_AfpInfo", bytes(record))
PY
"$tool" pack --compression 1 --redundancy 4 --interlacing 2 --segment-size 10000000 "$work/out/tree.arc" "$work/tree"
ls "$work/out"
[ -f "$work/out/tree.part002.arc" ] || { echo "expected several segments"; exit 1; }
python3 - "$work/out/tree.part002.arc" <<'PY'
import sys
import os
at = os.path.getsize(sys.argv[1]) // 3
with open(sys.argv[1], "r+b") as f:
    f.seek(at)
    byte = f.read(1)
    f.seek(at)
    f.write(bytes([byte[0] ^ 0x10]))
PY
"$tool" check "$work/out/tree.part001.arc"
"$tool" list "$work/out/tree.part001.arc" | sed -n 1,3p
"$tool" unpack --grant-everyone "$work/out/tree.part001.arc" "$work/dest"
diff -r "$work/tree" "$work/dest/tree"
python3 - "$work/dest" <<'PY'
import errno, os, stat, sys
dest = sys.argv[1]
record = os.getxattr(os.path.join(dest, "tree", "dir00", "sub0", "file0000.txt"), "user.AFP_AfpInfo")
assert record[16:24] == b"TEXTttxt", record
assert stat.S_IMODE(os.stat(dest).st_mode) == 0o777
try:
    acl = os.getxattr(dest, "system.posix_acl_default")
    assert len(acl) == 28, acl
except OSError as e:
    if e.errno not in (errno.ENOTSUP, errno.EOPNOTSUPP):
        raise
print("type, creator and access kept")
PY
# Cut inside the last segment: the run fails, and what it wrote is whole.
last=$(ls "$work/out"/tree.part*.arc | sort | tail -1)
truncate -s $(( $(stat -c %s "$last") / 2 )) "$last"
if "$tool" unpack "$work/out/tree.part001.arc" "$work/cut" 2>"$work/cut.err"; then
  echo "a cut archive unpacked without an error"; exit 1
fi
grep "status 200: the data ended early" "$work/cut.err"
# Every file that came out equals its original (one process for them all, not one each).
count=$(python3 - "$work/cut" "$work/tree" <<'PY'
import os, sys
cut, tree = sys.argv[1], sys.argv[2]
def content(path):
    with open(path, "rb") as f:
        return f.read()
count = 0
for folder, _, files in os.walk(cut):
    for name in files:
        path = os.path.join(folder, name)
        relative = os.path.relpath(path, os.path.join(cut, "tree"))
        original = os.path.join(tree, relative)
        if relative.startswith(os.pardir) or not os.path.isfile(original) or content(original) != content(path):
            sys.exit("half-written: " + path)
        count += 1
print(count)
PY
)
[ "$count" -gt 100 ] || { echo "too few entries before the cut: $count"; exit 1; }
if find "$work/cut" -name '*.qznew-*' | grep -q .; then echo "a file written aside was left"; exit 1; fi
# A destination so deep that one entry's folder is past the longest path: the others come out,
# and the run fails with the error stack.
mkdir -p "$work/small/tree/$(printf 'd%.0s' {1..100})"
echo short > "$work/small/tree/a.txt"
echo deep > "$work/small/tree/$(printf 'd%.0s' {1..100})/b.txt"
"$tool" pack "$work/small.arc" "$work/small/tree" >/dev/null
deep=$(python3 - "$work/deep" <<'PY'
import os, sys
path = sys.argv[1]
while len(path) < 4050:
    path += "/" + "p" * min(200, 4050 - len(path) - 1)
os.makedirs(path)
print(path)
PY
)
if "$tool" unpack "$work/small.arc" "$deep" 2>"$work/deep.err"; then
  echo "an unpack that left an entry out reported success"; exit 1
fi
grep -q "status 211" "$work/deep.err" && grep -q "could not be made" "$work/deep.err" || { cat "$work/deep.err"; exit 1; }
[ "$(cat "$deep/tree/a.txt")" = short ] || { echo "the entry that could be made is missing"; exit 1; }
# A backup of the program (its stacked layers' header first) is named for what it is, not damaged.
printf '70KB\002\000\000\000\000\000\000\000\000\000\000\000\001\000\000\000' > "$work/Notes[0002].QBK"
for command in check list unpack; do
  if "$tool" $command "$work/Notes[0002].QBK" $([ $command = unpack ] && echo "$work/bk") 2>"$work/bk.err"; then
    echo "$command of a backup reported success"; exit 1
  fi
  grep -q "this is a backup archive: use Restore" "$work/bk.err" && ! grep -q damaged "$work/bk.err" || { cat "$work/bk.err"; exit 1; }
done
echo "folder archive round trip done ($count whole files before the cut)"
