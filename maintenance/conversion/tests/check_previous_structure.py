#!/usr/bin/env python3
"""Reads the structure of the previous format that the C++ builder writes (the shop of
examples/legacyconversion, with its methods and forms), by the format's tables alone: the classic
resource file, then its main record, table names and definitions, database methods, method list,
method code, form lists, forms, picture library and data file path, all big-endian.

    check_previous_structure.py WRITER QZBUILD SOURCES
"""
import os
import struct
import subprocess
import sys
import tempfile


def read_resource_file(path):
    """{(type, id): (name, data)} of a classic resource file."""
    with open(path, 'rb') as f:
        raw = f.read()
    data_at, map_at, data_length, map_length = struct.unpack_from('>IIII', raw, 0)
    assert data_at + data_length <= len(raw) and map_at + map_length <= len(raw)
    types_at, names_at = struct.unpack_from('>HH', raw, map_at + 24)
    types_at += map_at
    names_at += map_at
    resources = {}
    count = struct.unpack_from('>h', raw, types_at)[0] + 1
    for t in range(count):
        code, refs, refs_at = struct.unpack_from('>4shH', raw, types_at + 2 + 8 * t)
        for r in range(refs + 1):
            at = types_at + refs_at + 12 * r
            rid, name_at, attributes, offset_high, offset_low = struct.unpack_from('>hhBBH', raw, at)
            offset = data_at + (offset_high << 16 | offset_low)
            size = struct.unpack_from('>I', raw, offset)[0]
            name = ''
            if name_at != -1:
                length = raw[names_at + name_at]
                name = raw[names_at + name_at + 1:names_at + name_at + 1 + length].decode('mac_roman')
            resources[(code.decode('mac_roman'), rid)] = (name, raw[offset + 4:offset + 4 + size])
    return resources


def pascal(data, at, capacity):
    length = data[at]
    assert length < capacity
    return data[at + 1:at + 1 + length].decode('mac_roman')


def word(data, at):
    return struct.unpack_from('>h', data, at)[0]


def long(data, at):
    return struct.unpack_from('>i', data, at)[0]


def token_size(tokens, t):
    """The length of a token by its kind (and a constant's value type), 0 when unknown."""
    kind = tokens[t]
    if kind in (0, 1, 13):
        return 4
    if kind == 2:
        value = tokens[t + 2]
        sizes = {1: 14, 4: 10, 9: 8, 11: 8, 25: 12}
        if value == 0:
            return (tokens[t + 4] + 2) // 2 * 2 + 4
        return sizes.get(value, 0)
    if kind == 3:
        return 8 + 2 * struct.unpack_from('>H', tokens, t + 6)[0]
    if kind in (9, 11, 22, 26, 35, 36, 41):
        return (tokens[t + 2] + 2) // 2 * 2 + 2
    if kind in (23, 27, 39):
        return (tokens[t + 4] + 2) // 2 * 2 + 4
    if kind in (10, 40) or kind > 41:
        return 0
    return 2


def check_method_code(blob):
    assert struct.unpack_from('>HHHh', blob, 0) == (0x5645, 0x5253, 0x494F, 12), blob[:8].hex()
    lines = -word(blob, 8)
    assert lines > 0
    at = 10
    for _ in range(lines):
        size = struct.unpack_from('>H', blob, at)[0]
        header = at + 2
        length = word(blob, header + 2)
        assert struct.unpack_from('>HHH', blob, header + 8) == (0x5645, 0x5253, 0x494F)
        assert 16 + length + 2 == size, (size, length)
        t, end = header + 16, header + 16 + length
        while t < end:
            step = token_size(blob, t)
            assert step > 0 and t + step <= end, (t, blob[t])
            t += step
        assert blob[end:end + 2] == b'\x08\x00'
        at = header + size
    assert at == len(blob), (at, len(blob))
    return lines


def check(path):
    res = read_resource_file(path)
    main = res[('PRQZ', 0)][1]
    assert len(main) > 77 and word(main, 10) == 4444 and main[4] >= 10
    tables = word(main, 0)
    names = res[('WNQZ', 0)][1]
    assert len(names) // 32 >= tables
    definitions = {}
    for i in range(1, tables + 1):
        rid = word(main, 64 + 14 * i)
        definition = res[('FIQZ', rid)][1]
        fields = word(definition, 0)
        assert len(definition) >= 30 + 66 * fields
        definitions[pascal(names, 32 * (i - 1), 32)] = definition
        for j in range(fields):
            record = definition[30 + 66 * j:30 + 66 * (j + 1)]
            if record[32] == 7:
                assert ('FIQZ', struct.unpack_from('>H', record, 48)[0]) in res
    assert sorted(definitions) == ['Customers', 'Orders']
    orders = definitions['Orders']
    assert [pascal(orders, 30 + 66 * j, 32) for j in range(word(orders, 0))] == ['id', 'Lines']

    kinds = res[('DBPR', 0)][1]
    startup = word(kinds, 0)
    assert startup > 0 and ('CCQZ', startup) in res
    methods = res[('TPQZ', 0)][1]
    assert len(methods) % 44 == 0
    listed = {pascal(methods, at, 32): word(methods, at + 32) for at in range(0, len(methods), 44)}
    assert 'Figures' in listed and ('CCQZ', listed['Figures']) in res
    code = [check_method_code(data) for (kind, _), (_, data) in res.items() if kind == 'CCQZ']
    # The start-up method, Figures, and the entry form's own method and its object's.
    assert len(code) == 4 and min(code) > 0

    # The form list of the previous layout: a 6-byte head, then 270-byte entries, the form's
    # key a 16-bit word at 32 and the later-layout tag 2004 at 192.
    forms = res[('TFQZ', word(orders, 4))][1]
    count = word(forms, 0)
    assert count == 2 and len(forms) == 6 + 270 * count
    assert [pascal(forms, 6 + 270 * k, 32) for k in range(count)] == ['Entry', 'Old']
    assert all(word(forms, 6 + 270 * k + 192) == 2004 for k in range(count))
    layout = res[('FOQZ', word(forms, 6 + 32))][1]
    assert layout[:4] == b'FORM' and long(layout, 4) + 8 <= len(layout)
    # The old form: a rectangle's 34 bytes, then a text of 30 and its characters, then the end.
    records = res[('FOQZ', word(forms, 6 + 270 + 32))][1]
    assert records[0] == 2 and records[36] == 5
    assert struct.unpack_from('>4h', records, 2) == (10, 10, 60, 250)
    length = word(records, 38 + 28)
    assert records[68:68 + length] == b'Old orders' and records[68 + length:] == b'\0\0'

    library = res[('PIC#', 128)][1]
    assert len(library) == 2 + 34 * word(library, 0) == 36
    assert pascal(library, 2, 32) == 'Logo'
    picture = res[('PICT', word(library, 2 + 32))][1]
    assert word(picture, 0) == len(picture)

    where = res[('DTPT', -1)][1]
    assert where.decode('utf-16-be').rstrip('\0') == 'Data.dat'


def main():
    writer, qzbuild, sources = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as folder:
        built = os.path.join(folder, 'Methods.QZB')
        subprocess.run([qzbuild, sources, built], check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, QZ_LEGACY_EXAMPLE_DIR=folder, QZ_LEGACY_EXAMPLE_METHODS=built)
        subprocess.run([writer, '--gtest_filter=LegacyConversionExample.*'], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        check(os.path.join(folder, 'Shop.4DB'))
    print('previous structure read by its tables')
    return 0


if __name__ == '__main__':
    sys.exit(main())
