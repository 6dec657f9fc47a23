#!/usr/bin/env python3
"""Draws the library's own window icon "aaa" (a report page with a header
bar and text lines, 32 x 32) and writes it as a PNG file beside this script.

Run from anywhere: python3 resources/images/generate_icon.py
"""

import os
import struct
import zlib

SIZE = 32
CLEAR = (0, 0, 0, 0)
EDGE = (64, 64, 64, 255)
PAPER = (255, 255, 255, 255)
FOLD = (200, 200, 200, 255)
HEADER = (0, 64, 128, 255)
LINE = (120, 150, 190, 255)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    left, top, right, bottom, fold = 5, 2, 26, 29, 6

    def inside(x, y):
        # The page without its folded top-right corner.
        return left <= x <= right and top <= y <= bottom and not (x > right - fold and y < top + fold and x - (right - fold) > y - top)

    for y in range(SIZE):
        for x in range(SIZE):
            if inside(x, y):
                edge = not (inside(x - 1, y) and inside(x + 1, y) and inside(x, y - 1) and inside(x, y + 1))
                pixels[y][x] = EDGE if edge else PAPER
    # The folded corner.
    for y in range(top, top + fold + 1):
        for x in range(right - fold, right + 1):
            if x - (right - fold) <= y - top and not inside(x, y):
                pixels[y][x] = FOLD
            if x == right - fold and y <= top + fold or y == top + fold and x >= right - fold:
                pixels[y][x] = EDGE
    # Header bar and text lines.
    for y in range(top + 3, top + 6):
        for x in range(left + 3, right - fold - 1):
            pixels[y][x] = HEADER
    for row, length in ((11, 15), (14, 12), (17, 15), (20, 10), (23, 15)):
        for x in range(left + 3, left + 3 + length):
            pixels[row][x] = LINE
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(folder, "aaa.png"), "wb") as f:
        f.write(png(draw()))


if __name__ == "__main__":
    main()
