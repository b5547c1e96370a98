#!/bin/bash
# The data file's safety as a user meets it: a copy and a restored backup, each written to, leave
# the original and its journal as they were to the byte; a journal with eight bytes changed is
# refused where it is damaged and nothing of it is applied; a byte changed inside a note is found
# by the verification and by the read that meets it; a journal taken over by its data file moved
# away is not written to by an older copy put back in its place.
# Usage: safety_run.sh QZBUILD QZDESKRUN SOURCE_FOLDER
set -u
qzbuild=$1 qzdeskrun=$2 source=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/qzsafety.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export XDG_CONFIG_HOME="$work/config"
"$qzbuild" "$source" Safe.QZB || exit 1
"$qzdeskrun" Safe.QZB || exit 1
sums() { sha256sum Safe.QZD Safe.journal; }
before=$(sums)

mkdir copy && cp Safe.QZB Safe.QZD copy/
"$qzdeskrun" copy/Safe.QZB
[ "$(sums)" = "$before" ] && echo "original unchanged after the copy ran"

# Without --data: the restored structure opens the data file beside it.
"$qzdeskrun" restored/Safe.QZB
[ "$(sums)" = "$before" ] && echo "original unchanged after the restored backup ran"

# Eight bytes of the journal's third record changed: a copy of the journal taken for the second
# restored backup, which integrates nothing of it.
python3 -S - Safe.journal damaged/Safe.journal <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = 32 if data[4] == 1 else 48  # the header: version 1, or 2 with its writer
for _ in range(2):
    at += 20 + struct.unpack_from('<I', data, at)[0]
for i in range(8):
    data[at + 24 + i] ^= 0x5A
open(sys.argv[2], 'wb').write(data)
print("journal damaged at its record 3 (offset %d)" % at)
PY
"$qzdeskrun" damaged/Safe.QZB
[ "$(sums)" = "$before" ] && echo "original unchanged after the damaged journal"

# A byte changed inside note 37 of the copy, which is then verified and read.
python3 -S - copy/Safe.QZD <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = data.find("note 37".encode('utf-16-le'))
if at < 0:
    sys.exit("note 37 not found")
data[at + 2] ^= 0x01
open(path, 'wb').write(data)
print("a byte of note 37 changed")
PY
touch copy/check.txt
"$qzdeskrun" copy/Safe.QZB
# The data file moved away takes its journal over; a copy made before, put back where the data
# file was, reads from the journal what it lacks and never writes to it.
cp Safe.QZD older.QZD
mkdir moved && cp Safe.QZB moved/ && mv Safe.QZD moved/
"$qzdeskrun" moved/Safe.QZB
taken=$(sha256sum Safe.journal moved/Safe.QZD)
mv older.QZD Safe.QZD
"$qzdeskrun" Safe.QZB
[ "$(sha256sum Safe.journal moved/Safe.QZD)" = "$taken" ] && echo "the journal taken over and its data file are unchanged by the copy put back"
"$qzdeskrun" Safe.QZB
"$qzdeskrun" moved/Safe.QZB
echo "safety run done"
