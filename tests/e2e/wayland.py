#!/usr/bin/env python3
"""End-to-end checks of korvel-demo on native Wayland.

Every case gets a private X server (Xvfb, as in e2e.py) with weston on it,
using weston's X11 back end: weston's output is one X window, and the demo,
started with SDL_VIDEODRIVER=wayland and no DISPLAY, is a Wayland client of
that weston. Input goes through xdotool to weston's window (weston passes it
on to its focused client); the picture is read from screenshots of the X
server. Each weston has its own XDG_RUNTIME_DIR and socket, so cases run in
parallel.

    wayland.py --demo PATH [--keep-artifacts DIR] [--timeout SECONDS] CASE...
    wayland.py --list

Cases:
  field        the window fills the screen (maximised, below its title bar),
               shows the field, and both balls move.
  doubleclick  a left double-click shows "Beenden" where the program puts it,
               (W - 110, H - 80) of the client area (an overlay of the main
               window: weston places new windows itself, wherever it likes);
               Return ends the program with exit code 0.
  escape       Escape shows its message, centred on the window; Return ends
               the program with 0 and no second box follows.
  okbutton     a click on the OK button of Escape's box (the click reaches the
               main window, under the box) ends the program with 0.
  close        the title bar's close button ends the program at once with 0.
  remaximise   the title bar's maximise button restores the window, a
               double-click on the title maximises it again, twice: weston
               accepts every new size (a buffer of the wrong size would end the
               program with a protocol error), the picture is kept, and the
               close button still ends the program with 0.
  westongone   weston ends: the program says the display was lost and ends
               with exit code 1.
  typing       the typing example (beside the demo in the build tree) writes
               the characters typed: "www", Enter, "WWW" give two lines, the
               second wider (capitals: the Shift key reached the program).
  xwayland     with both DISPLAY (weston's XWayland) and WAYLAND_DISPLAY set
               and no driver named, the program is an X client of XWayland;
               its window fills the screen with the field, and a double-click
               ends it through "Beenden" and Return with exit code 0.

Python standard library only; every wait is bounded (e2e.py's limits).
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  (the harness beside this file)
import servers  # noqa: E402  (its module that starts the servers)
from e2e import (BLACK, EXIT_WAIT, GREEN, MARGIN, POLL, RED, SCREEN_H, SCREEN_W,  # noqa: E402
                 START_WAIT, STEP_WAIT, Failure, Geometry, describe_status, field_problem,
                 one_disc, settle, spawn, stray_colours, wait_until)

SOCKET = servers.WESTON_SOCKET  # weston's socket (servers.Session.start_weston)
OUTSIDE = 64  # screen to the right of weston's window
REST = (SCREEN_W * 2 // 3, SCREEN_H // 2)  # weston's pointer between inputs
BOX_FACE = (240, 240, 240)  # the message box's background, 0xF0F0F0
CAPTION = 24  # the height of the caption bar the toolkit draws on Wayland boxes
BOX_CAPTION = (48, 48, 48)  # its colour, 0x303030
# At least this many pixels of the box's face: the box is up.
BOX_PIXELS = 100 * 40
CASES = {}


def case(name):
    def register(fn):
        CASES[name] = fn
        return fn

    return register


class WaylandSession(e2e.Session):
    """e2e.py's session with weston instead of openbox, and the demo a
    Wayland client. self.main is weston's X window; self.client the demo's
    client area in it."""

    x_client = False  # the demo runs as an X client of XWayland

    def start(self):
        self.start_x()
        self.start_weston()
        self.start_demo()

    def start_x(self):
        # A screen wider than weston's output, so that the pointer can leave
        # weston's window and enter it again (see click_at).
        saved = servers.SCREEN_W
        servers.SCREEN_W = SCREEN_W + OUTSIDE
        try:
            super().start_x()
        finally:
            servers.SCREEN_W = saved

    def start_weston(self):
        super().start_weston(SCREEN_W, SCREEN_H)
        # weston draws its cursor over the picture; it rests where the checks
        # are told to look past it.
        self.move_to(*REST)

    def demo_env(self):
        env = self.wayland_env()
        if e2e.sanitized(self.demo_path):
            # SDL 2.26's Wayland driver (its window and seat records) and
            # libdecor's title-bar plugin (pango's fonts) keep memory to the end
            # that LeakSanitizer reports, with no frame of ours to tell them
            # apart: the sanitizer build checks memory errors here, not leaks
            # (the X11 cases and the unit tests check those).
            options = env.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = (options + ":" if options else "") + "detect_leaks=0"
        return env

    def xwayland_display(self):
        """The X display of weston's XWayland (started at the first client)."""
        m = re.search(r"xserver listening on display (:\d+)", self.log_text("weston.log", 10**6))
        if not m:
            raise Failure("weston names no XWayland display in its log")
        return m.group(1)

    def start_demo(self, env=None):
        self.demo = spawn(
            [self.demo_path], env=env or self.demo_env(), cwd=self.workdir,
            out=self._log("demo-stdout.txt"), err=self._log("demo-stderr.txt"),
        )

        def field():
            if self.demo.poll() is not None:
                raise Failure(f"the demo ended before showing its window "
                              f"({describe_status(self.demo.returncode)})")
            return find_client(self.output())

        self.client = wait_until("the demo's field on weston's output", field, START_WAIT)
        self.note(f"client area {self.client}")

    def output(self):
        """weston's output: its X window's part of the screen."""
        geo = self.geometry(self.main)
        return self.screenshot().crop(geo.x, geo.y, geo.width, geo.height)

    # Input goes to weston's window; weston sends it to the surface under the
    # pointer (clicks) or to the focused one (keys).

    def key(self, win, keysym):
        self.note(f"key {keysym}")
        self.x(["xdotool", "key", "--window", self.main.id, "--clearmodifiers", keysym])

    def click_at(self, x, y, repeat=1):
        """Clicks the left button at (x, y) of weston's output."""
        self.note(f"{repeat} click(s) at ({x}, {y}) of the output")
        # weston's X11 back end moves its pointer by the X pointer's motion
        # relative to where the pointer entered its window: entering anew
        # puts weston's pointer exactly where the X pointer is.
        self.move_to(x, y)
        self.x(["xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1"])

    def move_to(self, x, y):
        """Puts weston's pointer at (x, y) of its output."""
        self.x(["xdotool", "mousemove", str(SCREEN_W + OUTSIDE // 2), str(SCREEN_H // 2)])
        self.x(["xdotool", "mousemove", "--window", self.main.id, str(x), str(y)])
        self.pointer = (x, y)

    def cursor(self):
        """Where weston's cursor may cover the client area, in its coordinates."""
        x, y = self.pointer
        return [(x - 4 - self.client.x, y - 4 - self.client.y, 36, 36)]

    def box(self):
        """The message box on the output (its caption bar and face), or None."""
        img = self.output()
        top = self.client.y  # the main window's own title bar is not a box
        px, py = self.pointer  # nor is the cursor

        def found(colour):
            return [(x, y) for x, y in img.positions(colour)
                    if y >= top and not (px - 4 <= x < px + 32 and py - 4 <= y < py + 32)]

        if self.x_client:
            # An X client's box is a window of its own, framed by weston.
            face = found(BOX_FACE)
            if len(face) < BOX_PIXELS:
                return None
            xs, ys = [p[0] for p in face], [p[1] for p in face]
            return Geometry(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        caption = found(BOX_CAPTION)
        if len(caption) < 40 * CAPTION:
            return None
        x = min(p[0] for p in caption)
        y = min(p[1] for p in caption)
        width = max(p[0] for p in caption) - x + 1
        face = [p for p in found(BOX_FACE) if p[1] >= y + CAPTION]
        if len(face) < BOX_PIXELS:
            return None
        return Geometry(x, y, width, max(p[1] for p in face) - y + 1)

    def wait_box(self):
        def shown():
            if self.demo.poll() is not None:
                raise Failure(f"the demo ended ({describe_status(self.demo.returncode)}) "
                              f"instead of showing a message box")
            return self.box()

        found = wait_until("a message box on the output", shown, STEP_WAIT)
        self.note(f"message box at {found}")
        return found

    def wait_no_box(self):
        wait_until("the message box to go", lambda: self.box() is None, STEP_WAIT)


def find_client(img):
    """The demo's client area on the output, found from the field's frame (a
    5 px black band from MARGIN - 2 px inside the client area), or None."""
    for y in (img.height // 2, img.height // 2 + 37, img.height // 3):
        row = [img.pixel(x, y) == BLACK for x in range(img.width)]
        left = next((x for x in range(img.width - 5) if all(row[x:x + 5])), None)
        right = next((x for x in range(img.width - 1, 4, -1) if all(row[x - 4:x + 1])), None)
        if left is None or right is None or right - left < 200:
            continue
        # A band with white on both sides, not a dark screen.
        if any(img.pixel(x, y) != e2e.WHITE for x in (left - 1, left + 5, right - 5, right + 1)
               if 0 <= x < img.width):
            continue
        column = left + 2
        top = y
        while top > 0 and img.pixel(column, top - 1) == BLACK:
            top -= 1
        bottom = y
        while bottom < img.height - 1 and img.pixel(column, bottom + 1) == BLACK:
            bottom += 1
        if bottom - top < 200:
            continue
        # The band reaches e2e.OUTSIDE px beyond the frame's box, MARGIN px inside.
        edge = MARGIN - e2e.OUTSIDE
        return Geometry(left - edge, top - edge, right + 1 + edge - (left - edge),
                        bottom + 1 + edge - (top - edge))
    return None


def check_maximised(s):
    """The client area spans the output's width and reaches its bottom; only
    the title bar is above it."""
    c = s.client
    if c.x != 0 or c.width != SCREEN_W or c.y + c.height != SCREEN_H or not 0 < c.y <= 60:
        raise Failure(f"the client area is {c}, expected {SCREEN_W} wide from x = 0, "
                      f"below a title bar and down to y = {SCREEN_H}")


def client_picture(s):
    c = s.client
    return s.output().crop(c.x, c.y, c.width, c.height)


def client_field_problem(s):
    """What is wrong with the field in the client area: pixels of colours that do
    not belong there, or the frame and divider out of place; None when right."""
    img = client_picture(s)
    stray = stray_colours(img, s.cursor())
    if stray:
        return f"{len(stray)} pixels of other colours, first {stray[0]}: {img.pixel(*stray[0])}"
    return field_problem(img, s.cursor())


@case("field")
def case_field(s):
    check_maximised(s)

    settle("frame and divider", lambda: client_field_problem(s), STEP_WAIT)
    # Both balls are there and move.
    seen = {}
    for shot in range(2):
        found = {}

        def both_discs():
            img = client_picture(s)
            for name, colour in (("red", RED), ("green", GREEN)):
                disc, problem = one_disc(img, colour, name)
                if problem:
                    return f"shot {shot + 1}: {problem}"
                found[name] = disc
            return None

        # A slow ball's trail dots show through its disc for a moment.
        settle("both discs", both_discs, STEP_WAIT)
        for name, disc in found.items():
            seen.setdefault(name, []).append(disc)
        time.sleep(1.0)
    for name, (a, b) in seen.items():
        s.note(f"{name}: {a} then {b}")
        if abs(a.x - b.x) + abs(a.y - b.y) < 5:
            raise Failure(f"the {name} ball did not move in a second: {a}, then {b}")
    s.close_by_button()
    s.expect_exit(0)


def close_by_button(s):
    # libdecor's close button is the title bar's rightmost one, level with
    # its middle.
    s.click_at(SCREEN_W - 16, s.client.y // 2)


WaylandSession.close_by_button = close_by_button


@case("doubleclick")
def case_doubleclick(s):
    c = s.client
    s.click_at(c.x + 300, c.y + 300, repeat=2)
    box = s.wait_box()
    # Exactly where the program asked for it: (W - 110, H - 80) of the client
    # area. Its lower part is beyond the screen's edge, as on X11.
    expected = (c.x + c.width - 110, c.y + c.height - 80)
    if (box.x, box.y) != expected:
        raise Failure(f"'Beenden' shows at {box}, expected its top-left at {expected}")
    s.key(None, "Return")
    s.expect_exit(0)


@case("escape")
def case_escape(s):
    s.key(None, "Escape")
    box = s.wait_box()
    # Centred on the client area, caption bar included.
    c = s.client
    centre = (box.x + box.width / 2, box.y + box.height / 2)
    expected = (c.x + c.width / 2, c.y + c.height / 2)
    if not e2e.near(centre, expected, 2):
        raise Failure(f"the box is at {box} (centre {centre}), expected its centre at {expected}")
    s.key(None, "Return")
    # Confirming ends the program; a second box must not follow.
    deadline = time.monotonic() + EXIT_WAIT
    while s.demo.poll() is None:
        if time.monotonic() >= deadline:
            raise Failure(f"the demo did not end within {EXIT_WAIT:g} s (box: {s.box()})")
        time.sleep(POLL)
    if s.demo.returncode != 0:
        raise Failure(f"the demo ended with {describe_status(s.demo.returncode)}, expected 0")


@case("okbutton")
def case_okbutton(s):
    s.key(None, "Escape")
    box = s.wait_box()
    # A click beside the button, and one on the window outside the box, answer
    # nothing.
    s.click_at(box.x + 8, box.y + CAPTION + 8)
    s.click_at(100, 400)
    s.expect_running(0.5, forbid_boxes=False)
    if s.box() is None:
        raise Failure("the box went after clicks beside its button")
    # The OK button: centred, its middle 26 px above the box's bottom edge.
    s.click_at(round(box.x + box.width / 2), box.y + box.height - 26)
    s.expect_exit(0)


@case("close")
def case_close(s):
    s.close_by_button()
    s.expect_exit(0)


@case("remaximise")
def case_remaximise(s):
    c = s.client
    corner = (SCREEN_W - 3, SCREEN_H - 3)  # white only while the window fills the output
    for _ in range(2):
        s.click_at(SCREEN_W - 48, c.y // 2)  # maximise/restore, left of close
        wait_until("the restored window",
                   lambda: s.output().pixel(*corner) != e2e.WHITE, STEP_WAIT)
        # Restored, it sits at the top left with its title partly above the
        # output: a double-click on the visible part of the title maximises.
        s.click_at(SCREEN_W // 3, 2, repeat=2)
        wait_until("the window maximised again",
                   lambda: s.output().pixel(*corner) == e2e.WHITE, STEP_WAIT)

        # The field and the trails drawn so far are all still there.
        settle("the field after the new sizes", lambda: client_field_problem(s), STEP_WAIT)
    s.expect_running(1.0, forbid_boxes=False)
    s.close_by_button()
    s.expect_exit(0)


@case("westongone")
def case_westongone(s):
    e2e.kill_group(s.wm)
    s.note("weston ended")
    s.expect_exit(1)
    said = s.log_text("demo-stderr.txt")
    if "the connection to the display was lost" not in said:
        raise Failure(f"the demo did not say why it ended; its stderr: {said!r}")


def green_extent(img, top, bottom, width=400):
    """The columns of green text (smoothed: any green shade) between rows top
    and bottom of the first width columns: (first, last) or None."""
    xs = [x for y in range(top, bottom) for x in range(width)
          if (lambda r, g, b: g > r + 40 and g > b + 40)(*img.pixel(x, y))]
    return (min(xs), max(xs)) if xs else None


@case("typing")
def case_typing(s):
    example = os.path.join(os.path.dirname(os.path.dirname(s.demo_path)), "examples",
                           "example_typing")
    if not os.access(example, os.X_OK):
        raise Failure(f"the typing example {example} is not built")
    e2e.kill_group(s.demo)
    s.demo.wait()
    wait_until("the demo's window to go", lambda: find_client(s.output()) is None, STEP_WAIT)
    s.demo = spawn([example], env=s.demo_env(), cwd=s.workdir,
                   out=s._log("demo-stdout.txt"), err=s._log("demo-stderr.txt"))
    # Its window has no field; its white client area starts below the dark
    # title bar.
    def prompt():
        img = s.output()
        return green_extent(img, 0, 200)

    wait_until("the example's prompt", prompt, START_WAIT)
    top = next(y for y in range(SCREEN_H) if s.output().pixel(5, y) == e2e.WHITE)
    s.note(f"client area from y = {top}")
    # Real key presses (XTEST), so that weston sees Shift held.
    s.move_to(*REST)
    for text in ("www", "Return", "WWW"):
        if text == "Return":
            s.x(["xdotool", "key", "Return"])
        else:
            s.x(["xdotool", "type", "--delay", "40", text])
    # The prompt at y = 40 of the client area, then lines at 60 and 76.
    lines = {}

    def written():
        img = s.output()
        for name, y in (("lower", 60), ("upper", 76)):
            lines[name] = green_extent(img, top + y, top + y + 14)
            if lines[name] is None:
                return f"nothing written on the {name}-case line"
        (a0, a1), (b0, b1) = lines["lower"], lines["upper"]
        if not b1 - b0 > a1 - a0:
            return (f"'WWW' ({b1 - b0 + 1} px) is not wider than 'www' ({a1 - a0 + 1} px): "
                    f"Shift did not reach the program")
        return None

    # The keys may still be on their way when xdotool returns.
    settle("the typed lines", written, STEP_WAIT)
    s.note(f"lines {lines}")
    s.close_by_button()
    s.expect_exit(0)


@case("xwayland")
def case_xwayland(s):
    # The session's native client makes way for one that may choose itself.
    e2e.kill_group(s.demo)
    s.demo.wait()
    wait_until("the native window to go", lambda: find_client(s.output()) is None, STEP_WAIT)
    display = s.xwayland_display()
    env = s.env(WAYLAND_DISPLAY=SOCKET, XDG_RUNTIME_DIR=s.runtime, DISPLAY=display)
    s.x_client = True
    s.start_demo(env)

    def x_window():
        return e2e.MAIN_TITLE in subprocess.run(
            ["xwininfo", "-root", "-tree"], env=dict(env), capture_output=True, text=True,
            timeout=e2e.CALL_WAIT).stdout

    wait_until(f"the main window on XWayland's display {display}", x_window, STEP_WAIT)
    # Maximised within weston's frame for X windows (a few pixels each side).
    # The first sighting may be a picture weston composed while XWayland was
    # still resizing the window or filling its buffer (the frame's band cut
    # short), so the area is looked for again until it fills the screen.
    def filled():
        c = find_client(s.output())
        if c is None:
            return "no field on weston's output"
        s.client = c
        if c.x > 10 or c.x + c.width < SCREEN_W - 10 or c.y + c.height < SCREEN_H - 10:
            return f"the client area is {c}, expected it to fill the screen within a frame"
        return None

    settle("the X window maximised", filled, STEP_WAIT)
    c = s.client
    s.note(f"client area {c}")

    settle("frame and divider", lambda: client_field_problem(s), STEP_WAIT)
    s.click_at(c.x + 300, c.y + 300, repeat=2)
    s.wait_box()
    s.key(None, "Return")
    s.expect_exit(0)


def main(argv):
    e2e.CASES = CASES
    e2e.SESSION = WaylandSession
    e2e.REQUIRED_TOOLS = ["Xvfb", "weston", "xdotool", "xwininfo", "import"]
    return e2e.main(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
