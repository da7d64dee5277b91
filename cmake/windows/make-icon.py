#!/usr/bin/env python3
"""Draws korvel.ico, the icon of the Windows programs: two balls on the playing
field, one with a dotted trail behind it, at 16, 24, 32, 48 and 256 pixels (each
a PNG inside the icon, as Windows reads them since Vista).
    python3 cmake/windows/make-icon.py cmake/windows/korvel.ico
"""
import math
import struct
import sys
import zlib

FIELD = (0x1E, 0x5A, 0x32)
BORDER = (0xF0, 0xF0, 0xF0)
RED = (0xE0, 0x30, 0x30)
BLUE = (0x30, 0x70, 0xF0)
TRAIL = (0xF0, 0xE0, 0x60)


def draw(size):
    """Rows of RGBA pixels, drawn with 4x4 supersampling for smooth edges."""
    sub = 4
    s = size / 32.0
    shapes = []  # (kind, colour, params); later ones on top
    shapes.append(("rect", BORDER, (0, 0, 32, 32, 4)))
    shapes.append(("rect", FIELD, (2, 2, 30, 30, 3)))
    for i, (tx, ty) in enumerate([(6, 24), (9, 21.5), (12, 19.5), (15, 18)]):
        shapes.append(("disc", TRAIL, (tx, ty, 0.9 + 0.15 * i)))
    shapes.append(("disc", RED, (21, 13, 6)))
    shapes.append(("disc", BLUE, (10, 10, 4)))

    def inside(kind, params, x, y):
        if kind == "disc":
            cx, cy, r = params
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        x0, y0, x1, y1, r = params
        qx = min(max(x, x0 + r), x1 - r)
        qy = min(max(y, y0 + r), y1 - r)
        return (x - qx) ** 2 + (y - qy) ** 2 <= r * r

    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(sub):
                for sx in range(sub):
                    x = (px + (sx + 0.5) / sub) / s
                    y = (py + (sy + 0.5) / sub) / s
                    colour = None
                    for kind, c, params in shapes:
                        if inside(kind, params, x, y):
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = sub * sub
            alpha = acc[3] // n
            if alpha:
                covered = acc[3] // 255
                row += bytes((acc[0] // covered, acc[1] // covered, acc[2] // covered, alpha))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size):
    rows = draw(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(
            ">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sizes = [16, 24, 32, 48, 256]
    images = [png(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
