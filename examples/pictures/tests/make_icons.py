#!/usr/bin/env python3
"""Writes a resource file in the Macintosh resource-fork layout holding 'cicn' 3: a colour icon of
16 x 16 pixels, red over blue, whose mask leaves out its bottom right 4 x 4 corner."""
import struct
import sys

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

data = struct.pack(">I", len(icon)) + icon
type_list = struct.pack(">H", 0) + b"cicn" + struct.pack(">HH", 0, 2 + 8)
refs = struct.pack(">hHB3sI", 3, 0xFFFF, 0, (0).to_bytes(3, "big"), 0)
map_size = 28 + len(type_list) + len(refs)
header = struct.pack(">IIII", 256, 256 + len(data), len(data), map_size)
resource_map = header + bytes(8) + struct.pack(">HH", 28, map_size) + type_list + refs
with open(sys.argv[1], "wb") as out:
    out.write(header + bytes(240) + data + resource_map)
