#!/usr/bin/env python3
"""Checks the international settings' table files the build wrote against reference mappings:
every Mac and Windows code page of the script table, all 256 bytes, both ways; and every
two-byte code of the two-byte sets. The references are Python's codecs and, for the Mac sets
Python lacks, Apple's mappings as Perl's Encode carries them.

    reference_check.py TABLE_FOLDER PERL
"""
import os
import struct
import subprocess
import sys

# Script index: (Mac code page, Windows code page), as the script table has them.
SCRIPTS = {
    0: (10000, 1252), 1: (932, 932), 2: (10002, 950), 3: (10008, 936), 4: (10003, 949),
    5: (10004, 1256), 6: (10005, 1255), 7: (10006, 1253), 8: (10007, 1251), 9: (10029, 1250),
    10: (10082, 1250), 11: (10079, 1252), 13: (10010, 1250), 14: (10021, 874), 15: (1258, 1258),
    16: (10081, 1254),
}

PYTHON_CODECS = {
    10000: 'mac_roman', 10006: 'mac_greek', 10007: 'mac_cyrillic', 10029: 'mac_latin2',
    10081: 'mac_turkish', 10079: 'mac_iceland', 10082: 'mac_croatian', 10010: 'mac_romanian',
    10004: 'mac_arabic', 932: 'cp932', 950: 'cp950', 936: 'gbk', 949: 'cp949', 874: 'cp874',
    1250: 'cp1250', 1251: 'cp1251', 1252: 'cp1252', 1253: 'cp1253', 1254: 'cp1254',
    1255: 'cp1255', 1256: 'cp1256', 1258: 'cp1258',
}
PERL_ENCODINGS = {10005: 'MacHebrew', 10021: 'MacThai', 10002: 'MacChineseTrad', 10003: 'MacKorean',
                  10008: 'MacChineseSimp'}

# What the tables hold on purpose where the reference differs. Mac Roman reads 0xC3 as the
# superscript two and 0xDA as one half, and writes the square root and the fraction slash there
# too; the Japanese Mac side writes the yen sign as the full-width one's two bytes.
BIDI_COPIES = (10004, 10005)
READ_AS = {(10000, 0xC3): 0x00B2, (10000, 0xDA): 0x00BD}
WRITTEN_AS = {(10000, 0x00B2): 0xC3, (10000, 0x221A): 0xC3, (10000, 0x00BD): 0xDA,
              (10000, 0x2044): 0xDA, (932, 0x00A5): 0x818F}

PERL_DUMP = r'''
use Encode qw(decode);
my ($name, $width) = @ARGV;
binmode STDOUT;
my @codes = (0 .. 255);
for my $l (0x80 .. 0xFF) {
  my $lead = chr($l);
  # A lead byte reads as nothing by itself.
  push @codes, map { $l * 256 + $_ } 0x40 .. 0xFF if $width == 2 && !length(decode($name, $lead, Encode::FB_QUIET));
}
for my $code (@codes) {
  my $bytes = $code > 255 ? chr($code >> 8) . chr($code & 255) : chr($code);
  my $text = decode($name, $bytes, Encode::FB_QUIET);
  next if length($bytes) || !length($text) || index($text, "\x{FFFD}") >= 0;
  printf "%X %X %d\n", $code, ord($text), length($text) > 1 ? 1 : 0;
}
'''


def reference(code_page, width, perl, two_byte):
    """code -> (unit, the first of several units); codes of no character are left out."""
    out = {}
    if code_page in PERL_ENCODINGS:
        dump = subprocess.run([perl, '-e', PERL_DUMP, PERL_ENCODINGS[code_page], str(width)],
                              check=True, capture_output=True, text=True).stdout
        for line in dump.split('\n'):
            if line:
                code, unit, partial = line.split()
                out[int(code, 16)] = (int(unit, 16), partial == '1')
        # Apple gives the left-to-right punctuation of its bidirectional sets only with a
        # direction mark, which Encode leaves out: ASCII reads as itself.
        for b in range(0x80):
            out.setdefault(b, (b, False))
        return out
    codec = PYTHON_CODECS[code_page]
    codes = list(range(256))
    if width == 2 and two_byte:
        codes += [lead * 256 + trail for lead in range(0x80, 0x100) for trail in range(0x40, 0x100)]
    for code in codes:
        raw = bytes([code]) if code < 256 else bytes([code >> 8, code & 255])
        try:
            text = raw.decode(codec)
        except UnicodeDecodeError:
            continue
        if len(text) == 1 and ord(text) < 0x10000:
            out[code] = (ord(text), False)
    return out


def tables_of(folder, script):
    with open(os.path.join(folder, 'Script%02d.ucvt' % script), 'rb') as f:
        data = f.read()
    assert data[:4] == b'UCVT', 'script %d: no table file' % script
    offsets = struct.unpack('>4I', data[8:24])
    sizes = struct.unpack('>4I', data[24:40])
    parts = [data[o:o + s] for o, s in zip(offsets, sizes)]
    return parts  # Mac to UTF-16, UTF-16 to Mac, UTF-16 to Windows, Windows to UTF-16


def check_side(code_page, to_uni, from_uni, perl, faults):
    width = struct.unpack('>H', from_uni[8:10])[0]
    # The two-byte codes of the Mac sets: those of the Windows sets are the system's own.
    two_byte = width == 2 and code_page in PERL_ENCODINGS
    ref = reference(code_page, width, perl, two_byte)
    base = 12 + (512 if width == 2 else 0)

    def read(code):
        return struct.unpack('>H', to_uni[base + 2 * code:base + 2 * code + 2])[0]

    def written(unit):
        if width == 2:
            return struct.unpack('>H', from_uni[12 + 2 * unit:14 + 2 * unit])[0]
        return from_uni[12 + unit]

    readers = {}
    for code, (unit, partial) in ref.items():
        if not partial:
            readers.setdefault(unit, []).append(code)
    if two_byte:
        leads = {code >> 8 for code in ref if code > 255}
        flagged = {b for b in range(256) if to_uni[12 + b]}
        if leads != flagged:
            faults.append('%d: lead bytes %s differ from the reference\'s %s' % (
                code_page, sorted(flagged ^ leads)[:8], sorted(leads - flagged)[:8]))
    for code, (unit, partial) in sorted(ref.items()):
        expected = READ_AS.get((code_page, code), unit)
        # The bidirectional sets' right-to-left copies of ASCII read as the character inside a
        # right-to-left override, whose first unit the table holds: the references give the
        # character alone.
        if code_page in BIDI_COPIES and 0x80 <= code < 0x100 and unit < 0x80:
            expected = 0x202E
        if read(code) != expected:
            faults.append('%d: 0x%X reads as U+%04X, the reference as U+%04X' % (code_page, code, read(code), expected))
        if code == 0 or partial:
            continue
        wanted = WRITTEN_AS.get((code_page, unit))
        got = written(unit)
        # A unit several codes read as is written as the lowest of them (ASCII stays ASCII).
        if wanted is None:
            wanted = min(readers[unit])
        if got != wanted:
            faults.append('%d: U+%04X is written 0x%X, the reference 0x%X' % (code_page, unit, got, wanted))
    for (page, unit), code in WRITTEN_AS.items():
        if page == code_page and written(unit) != code:
            faults.append('%d: U+%04X is written 0x%X, not 0x%X' % (code_page, unit, written(unit), code))
    return len(ref)


def main():
    folder, perl = sys.argv[1], sys.argv[2]
    faults = []
    checked = set()
    for script, (mac, windows) in sorted(SCRIPTS.items()):
        mac_to_uni, uni_to_mac, uni_to_windows, windows_to_uni = tables_of(folder, script)
        for page, to_uni, from_uni in ((mac, mac_to_uni, uni_to_mac), (windows, windows_to_uni, uni_to_windows)):
            count = check_side(page, to_uni, from_uni, perl, faults)
            checked.add(page)
            if count < 200 and struct.unpack('>H', to_uni[8:10])[0] == 1:
                faults.append('%d: only %d codes in the reference' % (page, count))
    for fault in faults[:60]:
        print(fault)
    print('%d code pages checked, %d faults' % (len(checked), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
