#!/usr/bin/env python3
"""Compares the rectangle of a snapshot with a golden image, pixel for pixel; with --write, makes
   the golden from the snapshot instead; with --tolerance N, pixels whose channels are each within
   N of the golden's match (text drawn by another rasteriser).
   compare_area.py SNAPSHOT LEFT,TOP,WIDTH,HEIGHT GOLDEN [--write] [--tolerance N]"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))
from png_pixels import read_png  # noqa: E402


def crop(image, left, top, width, height):
    """The rectangle's pixels as rows of (r, g, b)."""
    w, h, channels, rows = image
    return [[tuple(row[x * channels:x * channels + 3]) for x in range(left, left + width)]
            for row in rows[top:top + height]]


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


snapshot, box, golden = sys.argv[1], [int(v) for v in sys.argv[2].split(",")], sys.argv[3]
area = crop(read_png(snapshot), *box)
if "--write" in sys.argv:
    write_png(golden, area)
    sys.exit(0)
g = read_png(golden)
expected = crop(g, 0, 0, g[0], g[1])
tolerance = int(sys.argv[sys.argv.index("--tolerance") + 1]) if "--tolerance" in sys.argv else 0
differing = sum(1 for a, b in zip(area, expected) for p, q in zip(a, b)
                if any(abs(c - d) > tolerance for c, d in zip(p, q)))
if len(area) != len(expected) or any(len(a) != len(b) for a, b in zip(area, expected)) or differing:
    print(f"{snapshot}: {differing} pixels differ from {golden}")
    sys.exit(1)
print("matches its golden")
