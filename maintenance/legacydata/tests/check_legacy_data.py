#!/usr/bin/env python3
"""Reads the legacy data files the C++ builder writes, by the format's tables alone, and checks
them against what the builder was asked to write (a JSON file beside each data file).

    check_legacy_data.py TEST_BINARY
"""
import json
import os
import struct
import subprocess
import sys
import tempfile


def read_file(main_path):
    with open(main_path, 'rb') as f:
        main = f.read()
    tag = struct.unpack_from('<I', main, 0)[0]
    if tag == 0xFEFFFFFF:
        order = '<'
    elif tag in (0xFFFFFFFE, 0xFFFFFFFF):
        order = '>'
    else:
        raise ValueError('not a legacy data file')
    directory, count, table_at = struct.unpack_from(order + 'IiI', main, 8)
    version = struct.unpack_from(order + 'h', main, 22)[0]
    assert 1 <= version <= 3, version
    assert 1 <= count <= 64, count
    folder = os.path.dirname(main_path)
    segments = [main]
    for k in range(count):
        entry = main[table_at + k * 326: table_at + (k + 1) * 326]
        limit = struct.unpack_from(order + 'i', entry, 0)[0]
        path = entry[41:41 + entry[40]].decode('mac_roman')
        block = struct.unpack_from(order + 'i', entry, 300)[0]
        kind = struct.unpack_from(order + 'h', entry, 304)[0]
        assert limit > 0
        assert (kind, block) in ((7, 128), (6, 128), (7, 64), (6, 64)) if k == 0 else (kind, block) == (7, 128)
        if k > 0:
            with open(os.path.join(folder, path.replace(':', '/')), 'rb') as f:
                data = f.read()
            assert struct.unpack_from(order + 'h', data, 0)[0] == k + 1
            segments.append(data)

    def at(address, size):
        data = segments[address & 0x3F]
        offset = address & ~0x3F
        assert offset + size <= len(data), (address, size)
        return data[offset:offset + size]

    tables = struct.unpack_from(order + 'H', at(directory, 42), 0)[0]
    result = []
    for t in range(tables):
        entry = at(directory, 42 + (t + 1) * 32)[42 + t * 32:]
        slots, first, first_count, _, last_sequence = struct.unpack_from(order + 'iIiii', entry, 0)
        firsts = struct.unpack_from(order + '%dI' % first_count, at(first, first_count * 4), 0)
        assert first_count == (slots + 4095) // 4096
        values = []
        for s in range(slots):
            block = s // 4096
            n = 4096 if block < first_count - 1 or slots % 4096 == 0 else slots % 4096
            address = struct.unpack_from(order + 'I', at(firsts[block], n * 8), (s % 4096) * 8)[0]
            if address == 0 or address >= 0x80000000:
                values.append(None)
                continue
            header = at(address, 14)
            rec = '<' if header[:2] == b'\x55\x55' else '>'
            tag, checksum, _, table_slot, length = struct.unpack_from(rec + 'HHHII', header, 0)
            assert tag in (0x5555, 0x4444, 0x4447), hex(tag)
            assert table_slot & 0xFF == t + 1 and table_slot >> 8 == s, (t, s, table_slot)
            body = at(address, 14 + length)[14:]
            xor = 0
            for i in range(0, length - 1, 2):
                xor ^= struct.unpack_from(rec + 'H', body, i)[0]
            assert xor == checksum, (t, s)
            marker, fixed, fields, has_var, has_sub = struct.unpack_from(rec + 'hhHBB', body, 0)
            assert marker > 0 and fields < 512
            ftype, _, offset = struct.unpack_from(rec + 'BBh', body, 8)
            assert ftype == 9
            values.append(struct.unpack_from(rec + 'i', body, 8 + fields * 4 + offset)[0])
        result.append({'slots': slots, 'last_sequence': last_sequence, 'first': values})
    return {'little': order == '<', 'segments': count, 'tables': result}


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, QZ_LEGACY_FIXTURE_DIR=folder)
        subprocess.run([binary, '--gtest_filter=LegacyDataFixtures.*'], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        checked = 0
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.json'):
                continue
            with open(os.path.join(folder, name)) as f:
                expected = json.load(f)
            got = read_file(os.path.join(folder, name[:-5], 'Data.dat'))
            if got != expected:
                print('%s: read %s\nexpected %s' % (name, got, expected))
                return 1
            checked += 1
        if checked == 0:
            print('no fixture written')
            return 1
        print('%d legacy data files read as built' % checked)
    return 0


if __name__ == '__main__':
    sys.exit(main())
