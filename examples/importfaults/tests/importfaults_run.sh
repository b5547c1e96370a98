#!/usr/bin/env bash
# The import faults sample: built (its form's text that the form's character set cannot keep named
# by a warning), its files written here (a Latin-1 file, dates that are no dates, a first
# line of 70,000 characters in an LF file, an LF file read with the Windows line end, a DIF file
# cut in its last record, lines with values past the fields, a longint past its limit, a CR inside
# a record of an LF file, names holding line ends in a SYLK file written by gnumeric, an ODBC
# source of SQLite), then imported by the sample as a user would; the fixed-length file it
# writes is read by Python as UTF-8 of the widths it asked for.
#   importfaults_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(mktemp -d /tmp/importfaults-run-XXXXXX)
trap "[ -n \"${QZ_KEEP:-}\" ] || rm -rf \"$work\"" EXIT
# Its form's text of characters the form's legacy character set lacks is named by a warning.
"$qzbuild" "$sample" "$work/ImportFaults.QZB" >/dev/null 2>"$work/build.err" || { cat "$work/build.err"; exit 1; }
grep -q 'warning: .*Names.json: object "Wide".*Ünïcödé 中文 Москва' "$work/build.err" && ! grep -q '"Plain"' "$work/build.err" &&
  echo 'qzbuild warns: object "Wide"' || { echo "qzbuild said:"; cat "$work/build.err"; }
python3 -S - "$work" <<'PY'
import sys
w = sys.argv[1]
open(w + '/latin1.txt', 'wb').write('Paris\t1\r\n\u00c5land Islands\t2\r\nS\u00e3o Tom\u00e9\t3\r\n'.encode('latin-1'))
open(w + '/dates.txt', 'wb').write(b'a\t1\t2024-02-29\r\nb\t2\t2024-13-45\r\nc\t3\t2024-02-30\r\n')
open(w + '/long.txt', 'wb').write(b'x' * 70000 + b'\t7\nB\t8\nC\t9\n')
open(w + '/names.txt', 'wb').write(b'Ann\nBob\nCid\n')
dif = ('TABLE\r\n0,1\r\n"x"\r\nVECTORS\r\n0,2\r\n""\r\nTUPLES\r\n0,2\r\n""\r\nDATA\r\n0,0\r\n""\r\n'
       '-1,0\r\nBOT\r\n1,0\r\n"first"\r\n0,1\r\nV\r\n-1,0\r\nBOT\r\n1,0\r\n"' + 'n' * 4683)
open(w + '/cut.dif', 'wb').write(dif.encode('ascii'))
open(w + '/wide.txt', 'wb').write(b'a\t1\t2024-01-02\r\nb\t2\t2024-01-03\textra\tmore\r\n')
open(w + '/big.txt', 'wb').write(b'a\t2147483648\t2024-01-02\r\n')
open(w + '/cr.txt', 'wb').write(b'a\rb\t1\t2024-01-02\nc\t2\t2024-01-03\n')
open(w + '/lines.csv', 'wb').write(b'"a\nb",1,\r\n"c\r\nd",2,\r\n"e\rf",3,\r\n')
PY
# The sheet gnumeric writes of names holding line ends.
ssconvert "$work/lines.csv" "$work/gnumeric.slk" 2>/dev/null || { echo "ssconvert (gnumeric) is needed"; exit 1; }
# The ODBC source "faults", an SQLite file of its own.
use_sqlite_odbc "$work" "$work/odbc.ini"
printf '[faults]\nDriver=QzSQLite3\nDatabase=%s\n' "$work/faults.db" >"$work/odbc.ini"
said=$("$qzdeskrun" --display=headless "$work/ImportFaults.QZB" --data "$work/ImportFaults.QZD" 2>"$work/err") ||
  { echo "the run failed:"; cat "$work/err"; exit 1; }
echo "$said"
python3 -S - "$work/places.txt" <<'PY'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:-1]
assert all(len(l) == 37 for l in lines), [len(l) for l in lines]
names = [l[:16].decode('utf-8').rstrip() for l in lines]
print('python fixed:', names)
PY
echo "import faults sample done"
