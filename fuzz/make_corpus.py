#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_pen into fuzz/corpus/ (or the given directory).

The format is fuzz_pen.cpp's: an opcode byte, a pen-slot byte, then the
operation's arguments (doubles as 8 raw little-endian bytes, int32 as 4 bytes,
texts as a length byte and the bytes). Every operation appears, with ordinary
values and with the extreme ones: NaN, infinities, huge, tiny, negative zero.

    make_corpus.py [DIRECTORY]
"""

import math
import os
import struct
import sys

# Opcodes, as in fuzz_pen.cpp.
NEW_STIFT, NEW_BUNT, RELEASE, MOVE_BY, MOVE_TO, TURN_BY, TURN_TO = range(7)
PEN_DOWN, PEN_UP, SET_NORMAL, SET_ERASE, SET_INVERT = range(7, 12)
DRAW_RECT, DRAW_CIRCLE, GET, PRINT, WRITE_TEXT, WRITE_NUMBER = range(12, 18)
SET_COLOR, SET_FILL, SET_WIDTH, INPUT, RESIZE, REDRAW, MAUS, WIDTH_TABLE = range(18, 26)

# Input kinds of the INPUT opcode.
MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, DOUBLE_CLICK, KEY, TEXT_INPUT, EXPOSED = range(7)


def f64(v):
    return struct.pack("<d", v)


def bits(u):
    return struct.pack("<Q", u)


def i32(v):
    return struct.pack("<i", v)


def text(b):
    assert len(b) < 256
    return bytes([len(b)]) + b


def op(code, slot=0, args=b""):
    return bytes([code, slot]) + args


SPECIAL = [
    f64(0.0), f64(-0.0), f64(1.0), f64(-1.0), f64(0.5), f64(2.5), f64(-2.5),
    f64(math.nan), bits(0xFFF8000000000000), bits(0x7FF0000000000001),  # quiet, negative, signalling NaN
    f64(math.inf), f64(-math.inf), f64(1e300), f64(-1e300),
    f64(sys.float_info.max), f64(-sys.float_info.max), f64(sys.float_info.min),
    bits(1),  # the smallest denormal
    f64(2147483647.0), f64(2147483648.0), f64(-2147483649.0), f64(2.0 ** 53), f64(1e9),
    f64(511.5), f64(383.5),
]

INTS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1, 255, 0x8000, 0xFFFFFF, 0x1000000,
        2147483647, -2147483648]


def pen_state(slot, bunt=True):
    """A pen of either kind, put down in the middle of the client area."""
    return (op(NEW_BUNT if bunt else NEW_STIFT, slot) + op(MOVE_TO, slot, f64(96) + f64(72))
            + op(PEN_DOWN, slot))


def seeds():
    s = {}
    # Every operation once, on each kind of pen.
    for bunt in (True, False):
        kind = "bunt" if bunt else "stift"
        s[f"all_ops_{kind}"] = (
            pen_state(0, bunt) + op(MOVE_BY, 0, f64(100)) + op(TURN_BY, 0, f64(90))
            + op(MOVE_BY, 0, f64(50)) + op(TURN_TO, 0, f64(400)) + op(PEN_UP, 0)
            + op(SET_ERASE, 0) + op(DRAW_RECT, 0, f64(50) + f64(30)) + op(SET_INVERT, 0)
            + op(DRAW_CIRCLE, 0, f64(10)) + op(SET_NORMAL, 0) + op(GET, 0, b"\x00")
            + op(GET, 0, b"\x01") + op(GET, 0, b"\x02") + op(PRINT, 0, text(b"Hallo"))
            + op(WRITE_TEXT, 0, text(b"Welt")) + op(WRITE_NUMBER, 0, f64(2.5))
            + op(SET_COLOR, 0, i32(10)) + op(SET_FILL, 0, i32(1)) + op(SET_WIDTH, 0, i32(5))
            + op(DRAW_RECT, 0, f64(-40) + f64(-40)) + op(RELEASE, 0))
    # Each numeric operation with each extreme value.
    for name, code, nargs in (("moveby", MOVE_BY, 1), ("moveto", MOVE_TO, 2), ("turnby", TURN_BY, 1),
                              ("turnto", TURN_TO, 1), ("rect", DRAW_RECT, 2),
                              ("circle", DRAW_CIRCLE, 1), ("number", WRITE_NUMBER, 1)):
        body = pen_state(1) + op(SET_FILL, 1, i32(1))
        for i, v in enumerate(SPECIAL):
            other = SPECIAL[(i * 7 + 3) % len(SPECIAL)]
            body += op(code, 1, v + (other if nargs == 2 else b""))
            if code in (TURN_BY, TURN_TO):
                body += op(MOVE_BY, 1, f64(25)) + op(GET, 1, b"\x02")
        s[f"extreme_{name}"] = body
    # Figures at the extreme positions, in every mode and fill.
    body = b""
    for i, v in enumerate(SPECIAL):
        slot = i % 8
        body += (op(NEW_BUNT, slot) + op(SET_FILL, slot, i32(1 + i % 4))
                 + op(SET_INVERT if i % 2 else SET_ERASE, slot) + op(MOVE_TO, slot, v + v)
                 + op(DRAW_CIRCLE, slot, f64(30)) + op(DRAW_RECT, slot, f64(-20) + f64(20)))
    s["figures_at_extreme_positions"] = body
    # Colours, patterns and widths.
    body = op(NEW_BUNT, 2) + op(MOVE_TO, 2, f64(100) + f64(100))
    for v in INTS:
        body += op(SET_COLOR, 2, i32(v)) + op(SET_FILL, 2, i32(v)) + op(DRAW_CIRCLE, 2, f64(20))
    s["colours_and_patterns"] = body
    for w in (0, 2, 3, 64, 1000, 100000, 2147483647, -1, -2147483648):
        s[f"width_{w & 0xFFFFFFFF:08x}"] = (
            pen_state(3) + op(SET_WIDTH, 3, i32(w)) + op(MOVE_TO, 3, f64(900) + f64(100))
            + op(MOVE_TO, 3, f64(-1e12) + f64(5e11)) + op(SET_INVERT, 3)
            + op(DRAW_RECT, 3, f64(200) + f64(100)) + op(DRAW_CIRCLE, 3, f64(300)))
    body = pen_state(4)
    for k in range(12):
        body += op(WIDTH_TABLE, 4, bytes([k])) + op(MOVE_BY, 4, f64(80)) + op(TURN_BY, 4, f64(33))
    s["width_table"] = body
    # Long lines and huge figures: their cost must follow the visible pixels.
    s["huge_lines"] = (pen_state(5) + op(SET_WIDTH, 5, i32(7)) + op(MOVE_TO, 5, f64(1e300) + f64(3))
                       + op(MOVE_TO, 5, f64(-1e300) + f64(700)) + op(MOVE_TO, 5, f64(3e9) + f64(-3e9))
                       + op(MOVE_TO, 5, f64(-2147483648.0) + f64(2147483647.0)))
    s["huge_figures"] = (pen_state(5) + op(SET_FILL, 5, i32(2)) + op(DRAW_CIRCLE, 5, f64(1e9))
                         + op(DRAW_CIRCLE, 5, f64(3e9)) + op(DRAW_RECT, 5, f64(1e300) + f64(-1e300))
                         + op(SET_WIDTH, 5, i32(400)) + op(DRAW_CIRCLE, 5, f64(2147483647.0))
                         + op(SET_FILL, 5, i32(3)) + op(SET_INVERT, 5) + op(DRAW_RECT, 5, f64(1e6) + f64(1e6)))
    # Texts: empty, every byte, control characters, Windows-1252's high half, long.
    s["text_empty"] = pen_state(6) + op(PRINT, 6, text(b"")) + op(WRITE_TEXT, 6, text(b""))
    s["text_bytes_low"] = pen_state(6) + op(PRINT, 6, text(bytes(range(0, 128))))
    s["text_bytes_high"] = pen_state(6) + op(PRINT, 6, text(bytes(range(128, 256))))
    s["text_controls"] = pen_state(6) + op(WRITE_TEXT, 6, text(b"\x00\t\n\r\x1b\x1c\x1d\x1e\x1fA"))
    s["text_long"] = (pen_state(6) + op(SET_FILL, 6, i32(1)) + op(SET_COLOR, 6, i32(255))
                      + op(PRINT, 6, text(b"W" * 255)) + op(PRINT, 6, text(b"\xff" * 255)))
    s["text_far_right"] = (op(NEW_BUNT, 6) + op(MOVE_TO, 6, f64(2147483000.0) + f64(10))
                           + op(SET_FILL, 6, i32(1)) + op(PRINT, 6, text(b"abc" * 50))
                           + op(MOVE_TO, 6, f64(-2147483648.0) + f64(-5)) + op(PRINT, 6, text(b"xyz")))
    s["text_erase_mode"] = pen_state(6) + op(SET_ERASE, 6) + op(PRINT, 6, text(b"weg"))
    body = pen_state(7)
    for v in SPECIAL:
        body += op(WRITE_NUMBER, 7, v)
    for v in (0.1, 1e-5, 123456789012345.0, 1234567890123456.0, 1.5e20, -3.0, 1 / 3):
        body += op(WRITE_NUMBER, 7, f64(v))
    s["numbers"] = body
    # Pens made and released in every slot, twice over.
    body = b""
    for k in range(16):
        body += op(NEW_BUNT if k % 3 else NEW_STIFT, k % 8) + op(DRAW_CIRCLE, k % 8, f64(k))
    for k in range(8):
        body += op(RELEASE, k)
    body += op(RELEASE, 0) + op(MOVE_TO, 0, f64(1) + f64(1))  # on an empty slot
    s["pen_lifecycle"] = body
    # A Buntstift's own operations on a plain Stift do nothing.
    s["bunt_ops_on_stift"] = (op(NEW_STIFT, 0) + op(SET_COLOR, 0, i32(10)) + op(SET_FILL, 0, i32(1))
                              + op(SET_WIDTH, 0, i32(5)) + op(WIDTH_TABLE, 0, b"\x03"))
    # Window input while pens draw.
    body = pen_state(0)
    for k, (x, y) in enumerate([(10, 10), (-5, -5), (2147483647, -2147483648), (191, 143)]):
        body += op(INPUT, 0, bytes([MOUSE_DOWN, k % 3]) + i32(x) + i32(y) + bytes([k + 1]))
        body += op(INPUT, 0, bytes([MOUSE_UP, k % 3]) + i32(x) + i32(y) + bytes([k + 1]))
        body += op(INPUT, 0, bytes([MOUSE_MOVE, 0]) + i32(y) + i32(x))
        body += op(INPUT, 0, bytes([DOUBLE_CLICK, k % 3]) + i32(x) + i32(y))
        body += op(MOVE_BY, 0, f64(10)) + op(MAUS, 0, bytes([k % 2]))
    s["input_mouse"] = body
    body = pen_state(0)
    for key, scan, mod in ((13, 40, 0), (9, 43, 0x40), (0x4000003A, 58, 0), (97, 4, 0x40), (8, 42, 0),
                           (0x40000052, 82, 0), (-1, 511, 0xFFFF), (2147483647, 0, 0), (27, 41, 0)):
        body += op(INPUT, 0, bytes([KEY, 0]) + i32(key) + i32(scan) + i32(mod)) + op(PEN_UP, 0)
    body += op(INPUT, 0, bytes([TEXT_INPUT, 0]) + text("äöü€ß→😀".encode()))
    body += op(INPUT, 0, bytes([TEXT_INPUT, 0]) + text(b"\xff\xfe\xc0\x80\xe2\x82\xf0\x9f\x98"))
    body += op(INPUT, 0, bytes([EXPOSED, 0])) + op(GET, 0, b"\x00")
    s["input_keys_text"] = body
    # Resizes (small, tiny, thin, larger than the start), by the program and by the
    # window manager, with figures between them; an input may do two resizes or
    # repaints, so each seed has a pair of them.
    sizes = ((1, 1), (7, 3), (383, 1), (1, 287), (96, 72), (383, 287))
    for name, by_wm in (("resize_and_redraw", 0), ("resize_by_window_manager", 1)):
        for k in range(0, len(sizes), 2):
            body = pen_state(1) + op(SET_FILL, 1, i32(4)) + op(SET_WIDTH, 1, i32(9))
            for w, h in sizes[k:k + 2]:
                body += (op(RESIZE, 1, b"\x00" + i32(w - 1) + i32(h - 1) + bytes([by_wm]))
                         + op(DRAW_CIRCLE, 1, f64(80)) + op(MOVE_BY, 1, f64(60))
                         + op(PRINT, 1, text(b"klein")))
            s[name if k == 0 else f"{name}_{k // 2}"] = body
    s["redraw"] = pen_state(1) + op(DRAW_CIRCLE, 1, f64(30)) + op(REDRAW, 1, b"\x08") + op(MOVE_BY, 1, f64(20))
    # The demonstration's own use: a field and a ball's toggles.
    field = (op(NEW_BUNT, 0) + op(MOVE_TO, 0, f64(20) + f64(20)) + op(SET_WIDTH, 0, i32(5))
             + op(DRAW_RECT, 0, f64(152) + f64(104)) + op(MOVE_TO, 0, f64(96) + f64(20))
             + op(PEN_DOWN, 0) + op(MOVE_TO, 0, f64(96) + f64(124)))
    ball = op(NEW_BUNT, 1) + op(SET_FILL, 1, i32(1)) + op(SET_COLOR, 1, i32(255))
    x, y, vy = 70.0, 70.0, 0.0
    for _ in range(12):
        ball += (op(DRAW_CIRCLE, 1, f64(1)) + op(PEN_UP, 1) + op(MOVE_TO, 1, f64(x) + f64(y))
                 + op(SET_INVERT, 1) + op(DRAW_CIRCLE, 1, f64(10)) + op(SET_NORMAL, 1))
        vy += 0.1
        x, y = x + 1, y + vy
    s["demo_scene"] = field + ball
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"make_corpus: {len(seeds())} seeds in {out}")


if __name__ == "__main__":
    main()
