"""The checks of the end-to-end harnesses: what the screen is (its size, the
titles of the demonstration's windows), how long each wait may take, the
screenshot as an Image with its pixel queries, windows' places, and the checks
of the demonstration's picture (the field, the balls, the message box's face).

Nothing here starts a process: a check gets the session (servers.Session or a
subclass) and asks it for screenshots and window geometry. Every wait is
bounded and ends in a Failure that says what it waited for.
Python standard library only.
"""

import re
import struct
import time
import zlib

SCREEN_W, SCREEN_H = 1280, 800
MAIN_TITLE = "Korvel Version 2.3.2"
BOX_TITLE = "korvel-demo"  # message boxes carry the executable's name

START_WAIT = 20.0  # X server, window manager, the demo's first window
STEP_WAIT = 5.0  # the visible reaction to one input
EXIT_WAIT = 5.0  # the process ending after the input that ends it
CALL_WAIT = 10.0  # one call of an X tool
POLL = 0.05  # pause between two looks at the screen
NUDGE_AFTER = 4.0  # a window still unmapped then is waiting for openbox (see nudge_wm_if_unmapped)

# Window-manager decoration shifts a window by its frame; positions are
# compared with this tolerance on each axis.
POSITION_TOLERANCE = 40


class Failure(Exception):
    """A check failed or a wait ran out."""


def wait_until(what, probe, timeout):
    """Calls probe() until it returns something true; returns that value.

    probe may raise Failure to stop early (for example when the demo died).
    """
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(POLL)


def settle(what, check, timeout):
    """Calls check() until it returns None (success) or the time runs out.

    check returns a text describing why it does not hold yet; the last such
    text goes into the failure. Used for properties that may take a moment
    (a window being moved or resized by the window manager, a first frame).
    """
    deadline = time.monotonic() + timeout
    while True:
        problem = check()
        if problem is None:
            return
        if time.monotonic() >= deadline:
            raise Failure(f"{what}: {problem} (still after {timeout:g} s)")
        time.sleep(POLL)


# ---------------------------------------------------------------------------
# screenshots
# ---------------------------------------------------------------------------


class Image:
    """An RGB picture: width, height and 3 bytes a pixel, rows top down."""

    def __init__(self, width, height, data):
        if len(data) != width * height * 3:
            raise ValueError("pixel data does not match the size")
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, blob):
        # Binary PPM (P6): magic, width, height, maxval, one whitespace, pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while blob[pos : pos + 1].isspace():
                pos += 1
            if blob[pos : pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            end = pos
            while not blob[end : end + 1].isspace():
                end += 1
            fields.append(blob[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"not an 8-bit binary PPM: {fields!r}")
        width, height = int(fields[1]), int(fields[2])
        pos += 1
        return cls(width, height, bytes(blob[pos : pos + width * height * 3]))

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise Failure(f"pixel ({x}, {y}) is outside the {self.width}x{self.height} screenshot")
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def block(self, x, y, w, h):
        """The distinct colours in the w x h block whose top-left is (x, y)."""
        return {self.pixel(x + dx, y + dy) for dy in range(h) for dx in range(w)}

    def crop(self, x, y, w, h):
        """The w x h part whose top-left is (x, y), as an Image of its own."""
        if x < 0 or y < 0 or x + w > self.width or y + h > self.height:
            raise Failure(f"{w}x{h}+{x}+{y} is not inside the {self.width}x{self.height} screenshot")
        stride, start = self.width * 3, x * 3
        rows = (self.data[(y + row) * stride + start : (y + row) * stride + start + w * 3]
                for row in range(h))
        return Image(w, h, b"".join(rows))

    def _mask(self, colour):
        # One byte a pixel, 1 where the pixel is exactly colour, as an integer.
        # Whole colour planes with C-speed operations (slicing, translate,
        # big-integer AND) instead of a Python loop over the pixels, so a full
        # screenshot takes milliseconds.
        hits = -1
        for plane, value in enumerate(colour):
            table = bytes(1 if v == value else 0 for v in range(256))
            hits &= int.from_bytes(self.data[plane::3].translate(table), "little")
        return hits

    def _where(self, mask):
        found = mask.to_bytes(self.width * self.height, "little")
        return {divmod(m.start(), self.width)[::-1] for m in re.finditer(b"\x01", found)}

    def positions(self, colour):
        """The set of (x, y) of every pixel of exactly colour."""
        return self._where(self._mask(colour))

    def others(self, colours):
        """The set of (x, y) of every pixel whose colour is none of colours."""
        n = self.width * self.height
        known = 0
        for colour in colours:
            known |= self._mask(colour)
        return self._where(int.from_bytes(b"\x01" * n, "little") ^ known)

    def save_png(self, path):
        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

        stride = self.width * 3
        rows = b"".join(
            b"\x00" + self.data[y * stride : (y + 1) * stride] for y in range(self.height)
        )
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


WHITE = (255, 255, 255)


class Window:
    def __init__(self, wid, pid, title):
        self.id, self.pid, self.title = wid, pid, title

    def __repr__(self):
        return f"{self.id} pid={self.pid} {self.title!r}"


class Geometry:
    """A window's client area in screen coordinates."""

    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = x, y, width, height

    @property
    def centre(self):
        return (self.x + self.width / 2, self.y + self.height / 2)

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


def near(actual, expected, tolerance=POSITION_TOLERANCE):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


def check_maximised(s, win):
    def problem():
        geo = s.geometry(win)
        state = s.wm_state(win)
        missing = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} - state
        if geo.width != SCREEN_W or not 700 <= geo.height <= SCREEN_H:
            return f"client area is {geo}, expected {SCREEN_W} wide and 700..{SCREEN_H} high"
        if missing:
            return f"_NET_WM_STATE lacks {sorted(missing)} (has {sorted(state)})"
        return None

    settle("main window maximised", problem, STEP_WAIT)


def check_white_corners(s, win):
    # Points 5 px inside the client area's corners: inside the margin that
    # stays white whatever the demo draws further in.
    def problem():
        geo = s.geometry(win)
        shot = s.screenshot()
        for cx, cy in ((5, 5), (geo.width - 6, geo.height - 6)):
            colours = shot.block(geo.x + cx - 1, geo.y + cy - 1, 3, 3)
            if colours != {WHITE}:
                return f"client pixel ({cx}, {cy}) area has colours {sorted(colours)}, expected white"
        return None

    settle("main window white", problem, STEP_WAIT)


# -- the demonstration's picture ------------------------------------------------
#
# Positions below are in the main window's client area. The field's frame is a
# 5 px black band straddling the outline of the box (20, 20)-(W-20, H-20), whose
# border pixels are columns 20 and W-21 and rows 20 and H-21: from 2 px outside
# them to 2 px inside, the outermost pixel of each corner rounded off. The
# divider is a 5 px black vertical line centred at x = (W - 20) / 2 (rounded half
# to even), from y = 20 to y = H - 20, its round cap at the bottom 3 px beyond the
# frame's band (the top one stays inside it). The balls are discs of
# radius 10, drawn inverting; each step leaves a 2x2 dot of the ball's colour.

BLACK = (0, 0, 0)
RED = (255, 0, 0)  # the pen colour 0x0000FF, a TColor (blue in its high byte)
GREEN = (0, 128, 0)  # the pen colour 0x008000
FIELD_COLOURS = (WHITE, BLACK, RED, GREEN)
MARGIN = 20  # from each edge of the client area to the frame's box
BAND = 5  # the width of the frame's and the divider's lines
OUTSIDE = BAND // 2  # how far the frame's band reaches outside the box's border pixels
CAP = 3  # how far beyond y = 20 and y = H - 20 the divider's caps may reach
# A pixel belongs to a disc when its 7x7 neighbourhood is all of the disc's
# colour: trail dots (2x2, or the 2-3 px wide line they make while the ball is
# slow) never have one, a disc of radius 10 has a core about 12 px across.
BALL_RADIUS = 10
CORE = 3
CORE_EXTENT = (8, 16)
BALL_STEPS_PER_SECOND = (28, 36)


def divider_x(width):
    # Halfway between the frame's left edge (20) and W - 40, the frame's width.
    return round((width - MARGIN) / 2)  # Python's round() is half to even


def client_shot(s, geo):
    """A screenshot cropped to the client area geo, and the moment it was taken.

    The moment is the middle of the screenshot call; the call's length is
    noted, it bounds the moment's uncertainty.
    """
    before = time.monotonic()
    shot = s.screenshot()
    after = time.monotonic()
    s.note(f"screenshot in {after - before:.3f} s")
    s.last_shot = shot.crop(geo.x, geo.y, geo.width, geo.height)
    return s.last_shot, (before + after) / 2


def inside(point, rects):
    x, y = point
    return any(rx <= x < rx + rw and ry <= y < ry + rh for rx, ry, rw, rh in rects)


def field_problem(img, hidden=()):
    """Why the client picture img does not show the frame and divider, or None.

    hidden lists (x, y, w, h) rectangles another window covers; their pixels
    are not looked at.
    """
    w, h = img.width, img.height
    mid = divider_x(w)
    # The band's first row/column at the near edges, and one past the band at the far ones.
    near_edge, far_edge = MARGIN - OUTSIDE, MARGIN + 1 + OUTSIDE
    expected = []  # (x, y, colour, what)

    def profile(what, points):
        expected.extend((x, y, colour, what) for x, y, colour in points)

    def across(first):
        # just outside, the band's 5 pixels, just inside
        return [(first - 1, WHITE)] + [(first + i, BLACK) for i in range(BAND)] + [(first + BAND, WHITE)]

    # Cross-sections of each side and of the divider at several places along
    # them (never at the divider, nor at the frame's corners).
    for f in (0.1, 0.3, 0.45, 0.55, 0.7, 0.9):
        x = round(MARGIN + f * (w - 2 * MARGIN))
        y = round(MARGIN + f * (h - 2 * MARGIN))
        profile("top side", [(x, r, c) for r, c in across(near_edge)])
        profile("bottom side", [(x, r, c) for r, c in across(h - far_edge)])
        profile("left side", [(col, y, c) for col, c in across(near_edge)])
        profile("right side", [(col, y, c) for col, c in across(w - far_edge)])
        profile("divider", [(col, y, c) for col, c in across(mid - BAND // 2)])
    # The corners are closed, but for their outermost pixel.
    for cx, cy, ox, oy in ((near_edge, near_edge, 0, 0), (w - far_edge, near_edge, BAND - 1, 0),
                           (near_edge, h - far_edge, 0, BAND - 1),
                           (w - far_edge, h - far_edge, BAND - 1, BAND - 1)):
        profile("frame corner", [(cx + i, cy + j, WHITE if (i, j) == (ox, oy) else BLACK)
                                 for i in range(BAND) for j in range(BAND)])
    # The divider runs from the top side to the bottom side, and not beyond
    # its caps.
    profile("divider", [(mid, y, BLACK) for y in range(MARGIN, h - MARGIN)])
    profile("divider end", [(mid, MARGIN - CAP - 1, WHITE), (mid, h - MARGIN + CAP, WHITE)])

    for x, y, colour, what in expected:
        if inside((x, y), hidden):
            continue
        got = img.pixel(x, y)
        if got != colour:
            return f"{what}: client pixel ({x}, {y}) is {got}, expected {colour}"

    # The first step of each ball's construction puts a red dot of radius 1
    # at its new pen's position, the corner (0, 0): one pixel of it shows.
    if not inside((0, 0), hidden) and img.pixel(0, 0) != RED:
        return f"client pixel (0, 0) is {img.pixel(0, 0)}, expected the red dot {RED}"
    # Outside the frame everything else is white, but for the divider's caps and
    # the frame's rounded corner pixels.
    expected_marks = [(mid - BAND // 2, MARGIN - CAP, BAND, CAP),
                      (mid - BAND // 2, h - MARGIN, BAND, CAP), (0, 0, 1, 1)]
    for rx, ry, rw, rh in ((0, 0, w, near_edge), (0, h - near_edge, w, near_edge),
                           (0, 0, near_edge, h), (w - near_edge, 0, near_edge, h)):
        stray = sorted(p for p in ((x + rx, y + ry) for x, y in img.crop(rx, ry, rw, rh).others([WHITE]))
                       if not inside(p, hidden) and not inside(p, expected_marks))
        if stray:
            return (f"{len(stray)} pixels outside the frame are not white, "
                    f"first {stray[0]}: {img.pixel(*stray[0])}")
    return None


def stray_colours(img, hidden=()):
    """Pixels of img (outside hidden) of a colour the demonstration never leaves."""
    return sorted(p for p in img.others(FIELD_COLOURS) if not inside(p, hidden))


class Disc:
    """A ball's disc on a picture: its centre and the extent of its core."""

    def __init__(self, core):
        xs = [x for x, _ in core]
        ys = [y for _, y in core]
        # The middle of the core's extent rather than its centroid: the trail
        # dots under a disc show as holes (the disc inverts), which would pull
        # a centroid away from them.
        self.x, self.y = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
        self.width, self.height = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    @property
    def disc_sized(self):
        low, high = CORE_EXTENT
        return low <= self.width <= high and low <= self.height <= high

    def __repr__(self):
        return f"disc at ({self.x:g}, {self.y:g}), core {self.width}x{self.height}"


def discs(points):
    """The discs among a set of same-coloured pixels: the 8-connected clusters
    of pixels whose (2 CORE + 1)-square neighbourhood lies wholly in the set."""
    reach = range(-CORE, CORE + 1)
    core = {(x, y) for x, y in points
            if all((x + dx, y + dy) in points for dy in reach for dx in reach)}
    found = []
    while core:
        todo, cluster = [core.pop()], []
        while todo:
            x, y = todo.pop()
            cluster.append((x, y))
            for n in ((x + dx, y + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                if n in core:
                    core.remove(n)
                    todo.append(n)
        found.append(Disc(cluster))
    return found


def disc_pixels(img, colour):
    """The pixels that a disc of colour may show: its colour on white, and
    where it lies over the black frame (bouncing off the floor, say) the
    inverted drawing's not-xor of colour and black, the complement."""
    return img.positions(colour) | img.positions(tuple(255 - c for c in colour))


def one_disc(img, colour, name):
    """The one disc of colour on img; a Failure text if there is not exactly one."""
    found = discs(disc_pixels(img, colour))
    if len(found) != 1:
        return None, f"expected one {name} disc, found {found}"
    if not found[0].disc_sized:
        return None, f"the {name} {found[0]} is not the size of a disc of radius 10"
    return found[0], None


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure(f"no VmRSS for pid {pid}")


BOX_FACE = (240, 240, 240)  # the message box's background
ICON_RED = (0xE8, 0x11, 0x23)  # the error icon's disc
# A 16-bit screen keeps 5 or 6 bits a colour: 240 comes back as 247 at most.
FACE_TOLERANCE = 8
# "Beenden" and "OK" make some 150 dark pixels; part of the box may lie below the
# screen's edge.
MIN_INK = 40


def box_face(s, box):
    """The colour most of the box's visible client area shows, the number of its
    dark (text) pixels, and the box's geometry."""
    geo = s.geometry(box)
    # "Beenden" stands partly below the screen's edge: its visible part.
    x, y = max(geo.x, 0), max(geo.y, 0)
    w, h = min(geo.x + geo.width, SCREEN_W) - x, min(geo.y + geo.height, SCREEN_H) - y
    if w <= 0 or h <= 0:
        raise Failure(f"the message box {geo} lies off the screen")
    img = s.screenshot().crop(x, y, w, h)
    counts = {}
    for y in range(img.height):
        for x in range(img.width):
            p = img.pixel(x, y)
            counts[p] = counts.get(p, 0) + 1
    ink = sum(n for p, n in counts.items() if max(p) < 0x90)
    return max(counts, key=counts.get), ink, geo


def check_drawn_at_depth(s, exact_colours):
    """The field is drawn, and "Beenden" shows its face, on this screen's depth."""
    check_maximised(s, s.main)
    geo = s.geometry(s.main)

    def problem():
        img, _ = client_shot(s, geo)
        if exact_colours:
            stray = stray_colours(img)
            if stray:
                return f"{len(stray)} pixels of other colours, first {stray[0]}: {img.pixel(*stray[0])}"
        return field_problem(img)

    settle(f"frame and divider on a {s.depth}-bit screen", problem, STEP_WAIT)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()

    def blank():
        face, ink, where = box_face(s, box)
        if any(abs(c - f) > FACE_TOLERANCE for c, f in zip(face, BOX_FACE)):
            return f"its client area {where} shows mostly {face}, expected near {BOX_FACE}"
        if ink < MIN_INK:
            return f"its client area {where} shows {ink} text pixels: no text"
        return None

    settle(f"the message box drawn on a {s.depth}-bit screen", blank, STEP_WAIT)
    s.key(box, "Return")
    s.expect_exit(0)
