#!/usr/bin/env python3
"""Draws tests/panels/aircraft_window.bmp, the background bitmap of the
fixture tests/panels/aircraft_window.cfg: 160 x 100 pixels, 8 bits with a
table of seven colours, so that a window 640 units wide takes its height, 400,
from it. It has a pure black opening along the top (transparent, as the host
makes it), a near-black edge under it (drawn), a frame, and a placard with an
"F" at the lower left, which shows a flipped or mirrored drawing.

Run it again after changing it: /usr/bin/python3 tests/tools/draw_panel_bitmap.py
"""
import pathlib
import struct

WIDTH, HEIGHT = 160, 100
TABLE = [
    (0, 0, 0),        # 0 transparent
    (72, 80, 92),     # 1 the panel's face
    (38, 42, 48),     # 2 frame
    (96, 104, 116),   # 3 shelf
    (200, 190, 150),  # 4 placard
    (30, 30, 30),     # 5 the placard's letter
    (1, 1, 1),        # 6 near black: drawn
]


def draw():
    rows = [[1] * WIDTH for _ in range(HEIGHT)]

    def fill(left, top, right, bottom, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                rows[y][x] = colour

    fill(0, 0, WIDTH, 2, 2)
    fill(0, HEIGHT - 2, WIDTH, HEIGHT, 2)
    fill(0, 0, 2, HEIGHT, 2)
    fill(WIDTH - 2, 0, WIDTH, HEIGHT, 2)
    fill(40, 0, WIDTH, 14, 0)      # the opening along the top
    fill(40, 14, WIDTH, 15, 6)     # its near-black edge
    fill(2, 48, WIDTH - 2, 51, 3)  # a shelf between the rows of gauges
    fill(6, 76, 36, 94, 4)         # the placard
    fill(10, 79, 13, 91, 5)        # F: its stem,
    fill(13, 79, 22, 82, 5)        # top bar
    fill(13, 84, 19, 86, 5)        # and middle bar
    return rows


def write(path, rows):
    stride = (WIDTH + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in TABLE)
    pixels = b"".join(bytes(row) + b"\0" * (stride - WIDTH) for row in reversed(rows))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(pixels), 2835, 2835, len(TABLE), 0)
    path.write_bytes(header + info + table + pixels)


if __name__ == "__main__":
    write(pathlib.Path(__file__).resolve().parents[1] / "panels" / "aircraft_window.bmp", draw())
