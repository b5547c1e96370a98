#!/usr/bin/env python3
"""Writes a resource file in the Macintosh resource-fork layout holding 'cicn' 3: a colour icon of
16 x 16 pixels, red over blue, whose mask leaves out its bottom right 4 x 4 corner."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "localized", "tests"))
from make_rsr import write_resource_file  # noqa: E402

SIDE = 16


def bitmap(row_bytes):
    return struct.pack(">IH4h", 0, row_bytes, 0, 0, SIDE, SIDE)


pixmap = bitmap(0x8000 | SIDE) + struct.pack(">hhIIIhhhhIII", 0, 0, 0, 0x480000, 0x480000, 0, 8, 1, 8, 0, 0, 0)
mask_rows = b"".join(struct.pack(">H", 0xFFF0 if row >= 12 else 0xFFFF) for row in range(SIDE))
bit_rows = b"\xff\xff" * SIDE
colours = struct.pack(">IHH", 0, 0, 1) + struct.pack(">4H", 0, 0xE0E0, 0x4040, 0x4040) + struct.pack(
    ">4H", 1, 0x4040, 0x4040, 0xE0E0)
pixels = b"".join(bytes([0 if row < 8 else 1]) * SIDE for row in range(SIDE))
icon = pixmap + bitmap(2) + bitmap(2) + bytes(4) + mask_rows + bit_rows + colours + pixels
assert len(pixmap) == 50

write_resource_file(sys.argv[1], b"cicn", 3, icon)
