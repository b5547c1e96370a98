#!/usr/bin/env python3
"""Prints the colours of points of a PNG snapshot as #RRGGBB, one a line.
   png_pixels.py FILE X,Y [X,Y...]"""
import itertools
import struct
import sys
import zlib


_MASKS = {}  # a row length -> (0x7F7F..., 0x8080...)


def _add_bytes(a, b):
    """a + b byte by byte, each modulo 256, in one sum of big integers: the low seven bits of
    each byte are added apart from the top ones, so no carry goes into the next byte."""
    n = len(a)
    if n not in _MASKS:
        _MASKS[n] = (int.from_bytes(b"\x7f" * n, "little"), int.from_bytes(b"\x80" * n, "little"))
    low, high = _MASKS[n]
    x, y = int.from_bytes(a, "little"), int.from_bytes(b, "little")
    return bytearray((((x & low) + (y & low)) ^ ((x ^ y) & high)).to_bytes(n, "little"))


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, color, _, _, interlace = header
    if depth != 8 or color not in (2, 6) or interlace:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    channels = 4 if color == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        # One loop per filter kind, the per-byte work as little as it can be: tests decode
        # hundreds of snapshots a suite.
        if kind == 1:  # left: a running sum in each channel
            for first in range(channels):
                row[first::channels] = bytes(v & 0xFF for v in itertools.accumulate(row[first::channels]))
        elif kind == 2:  # up: every byte at once, without carries between bytes
            row = _add_bytes(row, previous)
        elif kind == 3:  # the average of left and up
            for i in range(channels):
                row[i] = (row[i] + previous[i] // 2) & 0xFF
            for i in range(channels, stride):
                row[i] = (row[i] + (row[i - channels] + previous[i]) // 2) & 0xFF
        elif kind == 4:  # Paeth: left, up or the corner, whichever is nearest left + up - corner
            row[:channels] = _add_bytes(row[:channels], previous[:channels])
            for first in range(channels):  # a channel at a time: left and corner stay in hand
                a, c = row[first], previous[first]
                for i, b in zip(range(first + channels, stride, channels), previous[first + channels::channels]):
                    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - c - c)
                    a = row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
                    c = b
        rows.append(row)
        previous = row
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(","))
        if not (0 <= x < width and 0 <= y < height):
            print("outside")
            continue
        r, g, b = rows[y][x * channels:x * channels + 3]
        print(f"#{r:02X}{g:02X}{b:02X}")


if __name__ == "__main__":
    main()
