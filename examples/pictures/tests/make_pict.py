#!/usr/bin/env python3
"""Writes a QuickDraw picture file (a 512-byte header, then a version 2 PICT) of 60 x 50 pixels:
a red rectangle over the whole frame with a black frame one pixel wide around it."""
import struct
import sys

WIDTH, HEIGHT = 60, 50


def rect(top, left, bottom, right):
    return struct.pack(">4h", top, left, bottom, right)


ops = struct.pack(">HH", 0x0011, 0x02FF)
ops += struct.pack(">HiIIIII", 0x0C00, -1, 0, 0, WIDTH << 16, HEIGHT << 16, 0)  # the extended header
ops += struct.pack(">HH", 0x0001, 10) + rect(0, 0, HEIGHT, WIDTH)  # the clip region
ops += struct.pack(">H3H", 0x001A, 0xFFFF, 0, 0) + struct.pack(">H", 0x0031) + rect(0, 0, HEIGHT, WIDTH)  # red paintRect
ops += struct.pack(">H3H", 0x001A, 0, 0, 0) + struct.pack(">H", 0x0030) + rect(0, 0, HEIGHT, WIDTH)  # black frameRect
ops += struct.pack(">H", 0x00FF)
pict = struct.pack(">H", (10 + len(ops)) & 0xFFFF) + rect(0, 0, HEIGHT, WIDTH) + ops
with open(sys.argv[1], "wb") as out:
    out.write(bytes(512) + pict)
