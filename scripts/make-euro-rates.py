#!/usr/bin/env python3
"""Writes the program's compatibility resource file with the 'euro' resources: one per currency
the euro replaced, named by its three-letter code, holding the units of that currency per euro
as a big-endian 8-byte real (the rates fixed when each joined).

    make-euro-rates.py [OUTPUT]     (default: app/Resources/en.lproj/Compatibility.rsrc)

The layout is the Macintosh resource-fork layout the program reads (resources/VLegacyResourceFile.h).
"""
import os
import struct
import sys

RATES = [
    ("ATS", 13.7603), ("BEF", 40.3399), ("DEM", 1.95583), ("ESP", 166.386), ("FIM", 5.94573),
    ("FRF", 6.55957), ("IEP", 0.787564), ("ITL", 1936.27), ("LUF", 40.3399), ("NLG", 2.20371),
    ("PTE", 200.482), ("GRD", 340.750), ("SIT", 239.640), ("CYP", 0.585274), ("MTL", 0.429300),
    ("SKK", 30.1260), ("EEK", 15.6466), ("LVL", 0.702804), ("LTL", 3.45280), ("HRK", 7.53450),
]
HEADER_SIZE = 256
MAP_HEADER = 28
FIRST_ID = 128


def flatten(type_code, resources):
    data = bytearray()
    names = bytearray()
    refs = bytearray()
    for number, (name, payload) in enumerate(resources):
        refs += struct.pack(">hH", FIRST_ID + number, len(names))
        names += bytes([len(name)]) + name.encode("mac_roman")
        refs += bytes([0]) + len(data).to_bytes(3, "big") + bytes(4)
        data += struct.pack(">I", len(payload)) + payload
    type_list = struct.pack(">H", 0) + type_code + struct.pack(">HH", len(resources) - 1, 2 + 8)
    map_bytes = bytearray(MAP_HEADER) + type_list + refs
    struct.pack_into(">HH", map_bytes, 24, MAP_HEADER, len(map_bytes))
    map_bytes += names
    header = struct.pack(">IIII", HEADER_SIZE, HEADER_SIZE + len(data), len(data), len(map_bytes))
    map_bytes[0:16] = header
    return header + bytes(HEADER_SIZE - len(header)) + bytes(data) + bytes(map_bytes)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app/Resources/en.lproj/Compatibility.rsrc")
    resources = [(code, struct.pack(">d", rate)) for code, rate in RATES]
    with open(output + ".tmp", "wb") as f:
        f.write(flatten(b"euro", resources))
    os.replace(output + ".tmp", output)


if __name__ == "__main__":
    main()
