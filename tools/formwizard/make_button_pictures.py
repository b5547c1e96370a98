#!/usr/bin/env python3
"""Draws the pictures of the wizard's button families: one PNG a button for each of the looks
Windows, OSX and Glass, in app/Resources/Images/Buttons/LOOK/NAME.png. A picture is a column of
four 32 x 32 cells (normal, pressed, rolled over, disabled), as the families' picture buttons
("1;4;...") and highlight buttons read it. Besides, the band behind the XP look's buttons
(Common/PICT_2024.png). Run it again after changing a look or a glyph; the pictures are kept
with the sources.

    make_button_pictures.py [--out FOLDER] [--check]

With --check nothing is written: it answers 1, naming them, when the pictures in FOLDER are not
the ones this script draws.
"""
import argparse
import math
import os
import struct
import sys
import tempfile
import zlib

CELL = 32
STATES = 4

# Per look: the frame, the top and bottom of the face's gradient, the glyph, and how round.
LOOKS = {
    "Windows": {"frame": (0x70, 0x70, 0x70), "top": (0xFA, 0xFA, 0xFA), "bottom": (0xD8, 0xD8, 0xD8),
                "glyph": (0x20, 0x40, 0x80), "radius": 3, "alpha": 255},
    "OSX": {"frame": (0x40, 0x60, 0x90), "top": (0xC8, 0xE0, 0xFF), "bottom": (0x60, 0x98, 0xE0),
            "glyph": (0x10, 0x20, 0x40), "radius": 12, "alpha": 255},
    "Glass": {"frame": (0x30, 0x70, 0x80), "top": (0xD0, 0xF4, 0xF8), "bottom": (0x70, 0xB8, 0xC8),
              "glyph": (0x10, 0x30, 0x38), "radius": 8, "alpha": 200},
}


def tri(points):
    return ("poly", points)


def bar(x0, y0, x1, y1):
    return ("rect", (x0, y0, x1, y1))


def line(x0, y0, x1, y1, w=2.2):
    return ("line", (x0, y0, x1, y1, w))


def ring(cx, cy, r, w=2.0):
    return ("ring", (cx, cy, r, w))


LEFT, RIGHT = (lambda x: tri([(x, 16), (x + 8, 10), (x + 8, 22)])), (lambda x: tri([(x + 8, 16), (x, 10), (x, 22)]))
# The glyphs, on a 32 x 32 cell.
GLYPHS = {
    "FirstRecord": [bar(9, 10, 11, 22), LEFT(12)],
    "PreviousRecord": [LEFT(12)],
    "NextRecord": [RIGHT(12)],
    "LastRecord": [RIGHT(12), bar(21, 10, 23, 22)],
    "FirstPage": [bar(6, 10, 8, 22), LEFT(9), LEFT(17)],
    "PreviousPage": [LEFT(8), LEFT(16)],
    "NextPage": [RIGHT(8), RIGHT(16)],
    "LastPage": [RIGHT(7), RIGHT(15), bar(24, 10, 26, 22)],
    "Done": [line(9, 16, 14, 21), line(14, 21, 23, 10)],
    "Validate": [line(9, 16, 14, 21), line(14, 21, 23, 10), bar(8, 24, 24, 25)],
    "Cancel": [line(10, 10, 22, 22), line(22, 10, 10, 22)],
    "DeleteRecord": [bar(9, 15, 23, 17)],
    "DeleteSelection": [bar(9, 15, 23, 17), bar(9, 9, 23, 10), bar(9, 22, 23, 23)],
    "DeleteSubRecord": [bar(12, 15, 20, 17), bar(8, 9, 10, 23)],
    "NewRecord": [bar(9, 15, 23, 17), bar(15, 9, 17, 23)],
    "NewSubRecord": [bar(12, 15, 22, 17), bar(16, 11, 18, 21), bar(8, 9, 10, 23)],
    "Query": [ring(14, 14, 5), line(18, 18, 23, 23, 2.6)],
    "OrderBy": [bar(8, 9, 24, 11), bar(8, 15, 20, 17), bar(8, 21, 16, 23)],
    "ShowAll": [bar(9, 9, 23, 11), bar(9, 13, 23, 15), bar(9, 17, 23, 19), bar(9, 21, 23, 23)],
    "ShowSubset": [bar(9, 9, 23, 11), bar(9, 17, 23, 19), ring(22, 22, 2.5, 1.5)],
    "Print": [bar(11, 8, 21, 13), bar(8, 13, 24, 21), bar(11, 19, 21, 25)],
    "Report": [bar(9, 8, 23, 9), bar(9, 12, 23, 13), bar(9, 16, 19, 17), bar(9, 20, 23, 21), bar(9, 24, 17, 25)],
    "Graph": [bar(8, 18, 11, 24), bar(13, 12, 16, 24), bar(18, 15, 21, 24), bar(23, 8, 26, 24)],
    "Label": [tri([(8, 12), (13, 8), (25, 8), (25, 24), (13, 24), (8, 20)]), ("hole", (14, 16, 2))],
}


def inside_rounded(x, y, r):
    lo, hi = 1.5 + r, CELL - 1.5 - r
    dx = max(lo - x, 0, x - hi)
    dy = max(lo - y, 0, y - hi)
    return dx * dx + dy * dy <= r * r


def in_poly(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i, (xi, yi) in enumerate(pts):
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def seg_dist(px, py, x0, y0, x1, y1):
    vx, vy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (x0 + t * vx), py - (y0 + t * vy))


def covered(shape, x, y):
    kind, a = shape
    if kind == "poly":
        return in_poly(x, y, a)
    if kind == "rect":
        return a[0] <= x < a[2] and a[1] <= y < a[3]
    if kind == "line":
        return seg_dist(x, y, *a[:4]) <= a[4] / 2
    if kind == "ring":
        return abs(math.hypot(x - a[0], y - a[1]) - a[2]) <= a[3] / 2
    return False


def glyph_coverage(shapes, x, y):
    """Four samples a pixel: the glyph's edges are smoothed."""
    hit = 0
    for sx, sy in ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)):
        px, py = x + sx, y + sy
        holes = [s for s in shapes if s[0] == "hole"]
        if any(covered(s, px, py) for s in shapes if s[0] != "hole") and not any(
                math.hypot(px - h[1][0], py - h[1][1]) <= h[1][2] for h in holes):
            hit += 1
    return hit / 4


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def cell_pixels(look, shapes, state):
    """RGBA rows of one state: 0 normal, 1 pressed (darker, glyph moved by one), 2 rolled over
    (lighter), 3 disabled (grey, faint glyph)."""
    top, bottom, glyph = look["top"], look["bottom"], look["glyph"]
    if state == 1:
        top, bottom = mix(top, (0, 0, 0), 0.18), mix(bottom, (0, 0, 0), 0.18)
    elif state == 2:
        top, bottom = mix(top, (255, 255, 255), 0.4), mix(bottom, (255, 255, 255), 0.3)
    elif state == 3:
        grey = lambda c: (sum(c) // 3,) * 3
        top, bottom, glyph = grey(top), grey(bottom), mix(grey(glyph), (0xC0, 0xC0, 0xC0), 0.6)
    shift = 1 if state == 1 else 0
    rows = []
    for y in range(CELL):
        row = []
        for x in range(CELL):
            cx, cy = x + 0.5, y + 0.5
            if not inside_rounded(cx, cy, look["radius"]):
                row.append((0, 0, 0, 0))
                continue
            edge = not inside_rounded(cx, cy, look["radius"] - 1) or not (2.5 <= cx <= CELL - 2.5 and 2.5 <= cy <= CELL - 2.5)
            colour = look["frame"] if edge else mix(top, bottom, y / (CELL - 1))
            if not edge:
                c = glyph_coverage(shapes, x - shift, y - shift)
                colour = mix(colour, glyph, c)
            row.append(colour + (look["alpha"],))
        rows.append(row)
    return rows


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def decoded(data):
    """The header and the pixel rows of a PNG: what two compressors may write apart."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    at, header, pixels = 8, b"", b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            pixels += body
        at += 12 + length
    try:
        return header, zlib.decompress(pixels)
    except zlib.error:
        return None


def write_atomically(path, data):
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".picture-")
    with os.fdopen(fd, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "app", "Resources", "Images", "Buttons"))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    pictures = {}
    for name, look in LOOKS.items():
        for glyph, shapes in GLYPHS.items():
            rows = []
            for state in range(STATES):
                rows += cell_pixels(look, shapes, state)
            pictures[os.path.join(name, glyph + ".png")] = png(CELL, CELL * STATES, rows)
    # The band: a soft vertical gradient that stretches with the form.
    band = [[mix((0xE4, 0xEC, 0xF8), (0xB0, 0xC4, 0xE4), y / 63) + (255,) for _ in range(64)] for y in range(64)]
    pictures[os.path.join("Common", "PICT_2024.png")] = png(64, 64, band)
    if args.check:
        stale = []
        for relative, data in sorted(pictures.items()):
            path = os.path.join(args.out, relative)
            if not os.path.isfile(path) or decoded(open(path, "rb").read()) != decoded(data):
                stale.append(relative)
        for relative in stale:
            print(f"{os.path.join(args.out, relative)}: not the picture make_button_pictures.py draws", file=sys.stderr)
        return 1 if stale else 0
    for relative, data in pictures.items():
        write_atomically(os.path.join(args.out, relative), data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
