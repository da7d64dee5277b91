#!/usr/bin/env python3
"""End-to-end checks of korvel-demo on a real X server.

Every case gets a private X server (Xvfb picks a free display itself through
-displayfd, so cases run in parallel), the openbox window manager on it and a
fresh korvel-demo process. The case drives the program as a person would, with
real pointer and keyboard input (xdotool) and window-manager requests (wmctrl),
and checks what the screen shows and how the process ends.

    e2e.py --demo PATH [--wine] [--probe PATH] [--programs DIR] [--keep-artifacts DIR]
           [--timeout SECONDS] CASE...
    e2e.py --list

With --wine the demo is a Windows build (korvel-demo.exe) and runs under Wine,
in the prefix that WINEPREFIX names (tests/wine/session makes one); its Wine
processes are ended after each case, so run such cases one at a time.

Adding a case: write a function taking the Session and decorate it with
@case("name"). The session has already started the demo and found its main
window (session.main); the case ends by checking how the process exits
(session.expect_exit). tests/e2e/CMakeLists.txt registers every listed case.
Keyword arguments of @case change the session: depth (of the X screen),
program (a test program to run instead of the demo: "probe", korvel-e2e-probe
(probe.cpp, given by --probe), a small program of the library's own that writes
each code its keyboard buffer gains to standard output; or the name of one of
tests/programs, found in --programs), rename (run a copy under that name), wait_window=False (start without
waiting for a main window), memory_limit_mb (an address-space limit, left out
for a sanitizer build).

Every wait is bounded. On failure the harness prints the window list, the
demo's output and the path of a screenshot, then kills everything it started.
Python standard library only.

The harness is three modules: servers.py starts the X server, the window
manager and the program (Session), checks.py holds the screenshots' pixel
queries and the picture checks, and this file the cases and the runner. It
re-exports both modules' names, so the harnesses built on it (storm.py,
wayland.py, draw_then_wait.py) reach everything as e2e.NAME.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess  # noqa: F401  (storm.py reaches it as e2e.subprocess)
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import *  # noqa: E402,F401,F403  (the harness's modules beside this file)
from servers import *  # noqa: E402,F401,F403  (Session, spawn, kill_group, ...)

REQUIRED_TOOLS = ["Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xprop", "import"]


# The session each case gets; a harness for another display server puts its own
# subclass here.
SESSION = Session


# ---------------------------------------------------------------------------
# cases
# ---------------------------------------------------------------------------

CASES = {}
# Per case, what its session differs in: Session's keyword arguments.
CASE_OPTIONS = {}


def case(name, **options):
    def register(fn):
        CASES[name] = fn
        CASE_OPTIONS[name] = options
        return fn

    return register


@case("caption")
def case_caption(s):
    windows = s.windows()
    titles = [w.title for w in windows]
    if titles != [MAIN_TITLE]:
        raise Failure(f"expected exactly one window titled {MAIN_TITLE!r}, found {titles}")
    check_maximised(s, s.main)
    check_white_corners(s, s.main)
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("doubleclick")
def case_doubleclick(s):
    main = s.geometry(s.main)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    expected = (main.width - 110, main.height - 80)

    def misplaced():
        geo = s.geometry(box)
        spot = expected
        if s.wine:
            # Wine's X11 driver keeps a window that would stick out past the
            # screen's edge inside it; Windows itself does not.
            spot = (min(expected[0], SCREEN_W - geo.width), min(expected[1], SCREEN_H - geo.height))
        if near((geo.x, geo.y), spot):
            return None
        return f"its client area is {geo}, expected its top-left near {expected}"

    settle("message box position", misplaced, STEP_WAIT)
    s.key(box, "Return")
    s.expect_exit(0)


@case("escape")
def case_escape(s):
    s.key(s.main, "Escape")
    box = s.wait_box()
    expected = (SCREEN_W / 2, SCREEN_H / 2)

    def off_centre():
        geo = s.geometry(box)
        if near(geo.centre, expected):
            return None
        return f"its client area is {geo} (centre {geo.centre}), expected centre near {expected}"

    settle("message box centred", off_centre, STEP_WAIT)
    s.key(box, "Return")
    # Confirming ends the program; a second box (the one a double-click
    # shows) must not follow.
    s.expect_exit(0, forbid_boxes=True, except_ids={box.id})


@case("close")
def case_close(s):
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("rightdoubleclick")
def case_rightdoubleclick(s):
    s.double_click(s.main, 300, 300, 3)
    s.expect_running(1.0, forbid_boxes=True)
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("field")
def case_field(s):
    check_maximised(s, s.main)  # the field takes its size from the maximised window
    geo = s.geometry(s.main)

    def problem():
        img, _ = client_shot(s, geo)
        stray = stray_colours(img)
        if stray:
            return f"{len(stray)} pixels of other colours, first {stray[0]}: {img.pixel(*stray[0])}"
        return field_problem(img)

    # The window shows white before the field is drawn.
    settle(f"frame and divider of the {geo.width}x{geo.height} client area", problem, STEP_WAIT)
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("pace")
def case_pace(s):
    # The red ball starts at rest at x = 70 and moves right 1 px a step; it
    # reaches the divider (and turns) only after about 550 steps, so in the
    # first seconds its x counts its steps. Four shots a second apart: x must
    # grow from each to the next, and by 28..36 px a second over the three
    # seconds (the length of a screenshot call, ~0.1 s, blurs each moment).
    check_maximised(s, s.main)  # the field takes its size from the maximised window
    geo = s.geometry(s.main)

    sighting = []

    def no_red_disc():
        img, moment = client_shot(s, geo)
        sighting[:] = [moment]
        return one_disc(img, RED, "red")[1]

    settle("the red disc", no_red_disc, STEP_WAIT)
    seen = sighting[0]

    def red_disc(i):
        # A shot can catch the picture of a step half done: the program wipes the
        # disc and draws it anew in separate calls, and a frame presented between
        # them (the program held off the processor there on a busy machine) shows
        # no disc. The next shot, some hundredths of a second later, shows it.
        for attempt in range(3):
            img, moment = client_shot(s, geo)
            disc, problem = one_disc(img, RED, "red")
            if not problem:
                return disc, moment
            s.note(f"shot {i + 1}, try {attempt + 1}: {problem}")
        raise Failure(f"shot {i + 1}: {problem} (3 shots in a row)")

    def measure(start):
        """The red ball's pace over the three seconds from `start` (seconds
        after the first sighting): four shots a second apart."""
        samples = []
        for i in range(4):
            time.sleep(max(0.0, seen + start + i - time.monotonic()))
            disc, moment = red_disc(i)
            s.note(f"red {disc} at {moment - seen:.3f} s")
            samples.append((disc, moment))
        for (a, ta), (b, tb) in zip(samples, samples[1:]):
            if not b.x > a.x:
                raise Failure(f"the red ball did not move right: {a} at {ta - seen:.2f} s, "
                              f"{b} at {tb - seen:.2f} s")
        for disc, _ in samples:
            if not 70 < disc.x < divider_x(geo.width) - 10 or disc.y <= 75:
                raise Failure(f"the red {disc} is not where a ball falling from (70, 70) "
                              f"moving right can be")
        (first, t1), (last, t2) = samples[0], samples[-1]
        pace = (last.x - first.x) / (t2 - t1)
        s.note(f"red ball pace {pace:.1f} px/s")
        print(f"pace: {pace:.1f} steps/s ({last.x - first.x:g} px in {t2 - t1:.2f} s)",
              flush=True)
        return pace, f"{last.x - first.x:g} px in {t2 - t1:.2f} s"

    # Past its first second the ball falls fast enough that few trail dots
    # lie under its disc. A program held off the processors (a machine of two
    # cores running compilers and other cases beside this one) misses steps of
    # its clock and so keeps a slower pace for as long as that lasts; a pace
    # out of range is measured once more, over the next three seconds (the
    # ball is still short of the divider then), and both must be out of range
    # to fail.
    low, high = BALL_STEPS_PER_SECOND
    pace, moved = measure(1.5)
    if not low <= pace <= high:
        first_try = f"{moved}: {pace:.1f} px/s"
        pace, moved = measure(5.5)
        if not low <= pace <= high:
            raise Failure(f"the red ball moved {moved}: {pace:.1f} px/s, expected "
                          f"{low}..{high} (the three seconds before: {first_try})")
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("wholeroad")
def case_wholeroad(s):
    check_maximised(s, s.main)  # the field takes its size from the maximised window
    geo = s.geometry(s.main)
    w, h = geo.width, geo.height
    mid = divider_x(w)
    starts = {"red": (RED, 70, 70), "green": (GREEN, w - 90, 70)}
    trails = {}

    def on_their_way():
        img, _ = client_shot(s, geo)
        for name, (colour, sx, sy) in starts.items():
            disc, problem = one_disc(img, colour, name)
            if problem:
                return problem
            pixels = img.positions(colour)
            trail = {(x, y) for x, y in pixels
                     if (x - disc.x) ** 2 + (y - disc.y) ** 2 > (BALL_RADIUS + 3) ** 2}
            # Each ball keeps to its half; its first dot is where it started.
            wrong_half = [(x, y) for x, y in pixels
                          if (x >= mid - BAND // 2 if name == "red" else x <= mid + BAND // 2)]
            if wrong_half:
                return f"{len(wrong_half)} {name} pixels in the wrong half, first {wrong_half[0]}"
            if len(trail) < 60:
                return f"the {name} trail has only {len(trail)} pixels"
            if not {(sx + dx, sy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)} & trail:
                return f"the {name} trail does not start at ({sx}, {sy})"
            trails[name] = trail
        return None

    time.sleep(2.0)
    settle("both balls with their trails", on_their_way, STEP_WAIT)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()

    expected = (w - 110, h - 80 + geo.y)

    def misplaced():
        where = s.geometry(box)
        if near((where.x, where.y), expected):
            return None
        return f"its client area is {where}, expected its top-left near {expected}"

    settle("message box position", misplaced, STEP_WAIT)
    where = s.geometry(box)
    # The box with its decoration, in the main window's client coordinates.
    hidden = [(where.x - geo.x - 10, where.y - geo.y - 30, where.width + 20, where.height + 40)]

    def wiped():
        img, _ = client_shot(s, geo)
        for name, (colour, _, _) in starts.items():
            left = [d for d in discs(disc_pixels(img, colour)) if not inside((d.x, d.y), hidden)]
            if left:
                return f"the {name} disc is still drawn: {left}"
            pixels = img.positions(colour)
            lost = sorted(p for p in trails[name] - pixels if not inside(p, hidden))
            if lost:
                return f"{len(lost)} pixels of the {name} trail are gone, first {lost[0]}"
        stray = stray_colours(img, hidden)
        if stray:
            return f"{len(stray)} pixels of other colours, first {stray[0]}: {img.pixel(*stray[0])}"
        return field_problem(img, hidden)

    settle("discs wiped, trails and field kept", wiped, STEP_WAIT)
    s.key(box, "Return")
    s.expect_exit(0)


# -- test programs ---------------------------------------------------------------


def program_output(s, key, timeout=STEP_WAIT):
    """The value of the first line "key=value" the program printed."""
    def value():
        if s.demo.poll() is not None and key + "=" not in s.log_text("demo-stdout.txt"):
            raise Failure(f"the program ended ({describe_status(s.demo.returncode)}) "
                          f"without printing {key}")
        m = re.search(rf"^{re.escape(key)}=(.*)$", s.log_text("demo-stdout.txt"), re.M)
        return m.group(1) if m else None

    return wait_until(f"the program to print {key}", value, timeout)


@case("caption_name", rename="\u00dcbung")
def case_caption_name(s):
    # A program named "Übung", rebuilt (its file replaced) while it runs: its box
    # is still captioned with its name, "Übung", not "Ãœbung" nor "Übung (deleted)".
    fresh = s.demo_path + ".new"
    shutil.copy2(s.demo_path, fresh)
    os.replace(fresh, s.demo_path)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    if box.title != "\u00dcbung":
        raise Failure(f"the box is captioned {box.title!r}")
    s.key(box, "Return")
    s.expect_exit(0)


@case("filescope", program="korvel-prog-file-scope")
def case_filescope(s):
    # The screen and a pen are made at file scope, before main: a typed letter
    # reaches the keyboard buffer, and the program ends normally.
    s.key(s.main, "a")
    s.expect_exit(0)
    keys = program_output(s, "keys")
    if keys != "61":
        raise Failure(f"the keyboard buffer holds {keys!r}, expected '61' (the letter a)")


@case("screenthread", program="korvel-prog-screen-in-thread", wait_window=False)
def case_screenthread(s):
    # The screen is made, and drawn on, by a thread that then ends; the main
    # thread waits for a key. On Linux the window stays and takes the key. A
    # Windows window ends with its thread: the program must end at once with
    # exit code 1 and say why, not wait for ever without a window.
    if s.wine:
        s.expect_exit(1, timeout=STEP_WAIT * 2)
        said = s.log_text("demo-stderr.txt")
        if "thread" not in said:
            raise Failure(f"the program did not say why it ended: {said!r}")
        return
    if sanitized(s.demo_path):
        # Two threads use the library, one after the other: a build with
        # assertions stops at the second thread's first call, by the rule.
        s.expect_exit(-6, timeout=STEP_WAIT * 2)
        said = s.log_text("demo-stderr.txt")
        if "belong to the program's thread" not in said:
            raise Failure(f"the program did not say why it stopped: {said!r}")
        return
    s.main = wait_until(f"the main window {MAIN_TITLE!r}",
                        lambda: (s.windows(MAIN_TITLE) or [None])[0], START_WAIT)
    s.key(s.main, "a")
    s.expect_exit(0)
    keys = program_output(s, "keys")
    if keys != "61":
        raise Failure(f"the keyboard buffer holds {keys!r}, expected '61' (the letter a)")


@case("secondscreen", program="korvel-prog-second-screen")
def case_secondscreen(s):
    # The second Bildschirm is made on the maximised window: it must give the
    # window's real size, draw up to its edges, and place "Beenden" from it.
    check_maximised(s, s.main)
    geo = s.geometry(s.main)
    size = program_output(s, "size")
    if size != f"{geo.width}x{geo.height}":
        raise Failure(f"the second screen gives {size}, the window's client area is {geo}")

    def no_square():
        img, _ = client_shot(s, geo)
        colours = img.block(geo.width - 25, geo.height - 25, 20, 20)
        return None if colours == {BLACK} else f"the corner square shows {sorted(colours)}"

    settle("the square in the bottom right corner", no_square, STEP_WAIT)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    expected = (geo.width - 110, geo.height - 80)

    def misplaced():
        where = s.geometry(box)
        if near((where.x, where.y), expected):
            return None
        return f"its client area is {where}, expected its top-left near {expected}"

    settle("message box position", misplaced, STEP_WAIT)
    s.key(box, "Return")
    s.expect_exit(0)


# -- message boxes over their main window ----------------------------------------


def stacking(s):
    """The managed windows' ids, bottom to top, as the window manager stacks them."""
    out = s.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


@case("boxabove")
def case_boxabove(s):
    # A main window kept above the others (a user's choice, or a kiosk set-up):
    # "Beenden" must still show above it, where a mouse user can see and click it.
    check_maximised(s, s.main)
    s.x(["wmctrl", "-i", "-r", s.main.id, "-b", "add,above"])
    settle("main window always on top",
           lambda: None if "_NET_WM_STATE_ABOVE" in s.wm_state(s.main)
           else f"_NET_WM_STATE is {sorted(s.wm_state(s.main))}", STEP_WAIT)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()

    def covered():
        order = stacking(s)
        main_id, box_id = int(s.main.id, 16), int(box.id, 16)
        if main_id not in order or box_id not in order:
            return f"stacking order {[hex(w) for w in order]} lacks the main window or the box"
        if order.index(box_id) < order.index(main_id):
            return f"the box is stacked below the main window: {[hex(w) for w in order]}"
        face, ink, where = box_face(s, box)
        if any(abs(c - f) > FACE_TOLERANCE for c, f in zip(face, BOX_FACE)):
            return f"the screen shows mostly {face} where the box is ({where}), not its face"
        if ink < MIN_INK:
            return f"the box ({where}) shows {ink} text pixels: no text"
        return None

    settle("the message box above its always-on-top main window", covered, STEP_WAIT)
    s.key(box, "Return")
    s.expect_exit(0)


# -- a huge window ------------------------------------------------------------------


@case("hugeresize", memory_limit_mb=2048)
def case_hugeresize(s):
    # The window manager makes the window 32767 x 32767 (the largest an X window
    # can be) while the program has 2 GB of address space: no room for a 4.2 GB
    # picture. It must go on with the picture it has, and keep nothing huge when
    # the window is back to a normal size.
    # A sanitizer build runs without the limit: there the window is made 6000 x
    # 6000, which it can hold, and only the shrinking back is checked.
    size = 32767 if s.memory_limit_mb is not None else 6000
    check_maximised(s, s.main)
    geo = s.geometry(s.main)
    settle("the field drawn", lambda: field_problem(client_shot(s, geo)[0]), STEP_WAIT)
    s.x(["wmctrl", "-i", "-r", s.main.id, "-b", "remove,maximized_vert,maximized_horz"])
    s.x(["xdotool", "windowsize", s.main.id, str(size), str(size)])

    def huge():
        g = s.geometry(s.main)
        return None if g.width > size // 2 and g.height > size // 2 else f"the client area is {g}"

    settle("the window made huge", huge, STEP_WAIT)
    s.expect_running(1.0)
    s.x(["wmctrl", "-i", "-r", s.main.id, "-b", "add,maximized_vert,maximized_horz"])
    check_maximised(s, s.main)
    s.expect_running(0.5)
    rss = rss_kb(s.demo.pid)
    s.note(f"VmRSS {rss} kB after the huge resize")
    if s.memory_limit_mb is not None and "korvel: warning: no memory for a" not in \
            s.log_text("demo-stderr.txt"):
        raise Failure("the program made no word of the picture it had no memory for")
    if rss > 512 * 1024:
        raise Failure(f"the program still holds {rss} kB after the window is back to normal")
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    s.key(box, "Return")
    s.expect_exit(0)


@case("clickafterhuge")
def case_clickafterhuge(s):
    # The window made huge and then 800 x 600 again while the pointer rests on
    # it: the window moves and changes size under a pointer that does not move.
    # The first double-click afterwards, with no motion before it, is a
    # double-click in the window and brings up "Beenden". Under Wine the window
    # is made 32767 x 32767, the largest an X window can be (Wine keeps the
    # Windows window at the screen's size meanwhile); on X11 6000 x 6000, since
    # there the picture grows with the window (hugeresize has the largest).
    size = 32767 if s.wine else 6000
    check_maximised(s, s.main)
    s.x(["xdotool", "mousemove", "400", "400"])
    s.x(["wmctrl", "-i", "-r", s.main.id, "-b", "remove,maximized_vert,maximized_horz"])
    s.x(["xdotool", "windowsize", s.main.id, str(size), str(size)])
    settle("the window made huge",
           lambda: None if s.geometry(s.main).width > size // 2 else f"it is {s.geometry(s.main)}",
           STEP_WAIT)
    s.expect_running(1.0)
    s.x(["xdotool", "windowsize", s.main.id, "800", "600"])
    s.x(["xdotool", "windowmove", s.main.id, "100", "100"])

    def back():
        g = s.geometry(s.main)
        return None if (g.width, g.height) == (800, 600) and g.x < 400 < g.x + 800 \
            and g.y < 400 < g.y + 600 else f"it is {g}"

    settle("the window 800 x 600 under the pointer", back, STEP_WAIT)
    s.expect_running(1.0)
    s.note("double-click button 1 where the pointer rests")
    s.x(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
    box = s.wait_box()
    s.key(box, "Return")
    s.expect_exit(0)


def make_penfirst_case(key):
    # The refusal of a pen made before the screen: a box captioned "Fehler" with
    # its icon and its text, above no main window; confirming it (any of the keys
    # that dismiss a box) ends the program.
    @case("penfirst" if key == "Return" else f"penfirst_{key}",
          program="korvel-prog-pen-first", wait_window=False)
    def case_penfirst(s):
        s.box_title = "Fehler"
        box = s.wait_box()

        def unreadable():
            face, ink, where = box_face(s, box)
            if any(abs(c - f) > FACE_TOLERANCE for c, f in zip(face, BOX_FACE)):
                return f"the box ({where}) shows mostly {face}, not its face"
            if ink < 300:
                return f"the box ({where}) shows {ink} text pixels: its text is missing"
            shot = s.screenshot().crop(where.x, where.y, where.width, where.height)
            icon = shot.positions(ICON_RED)
            if len(icon) < 200:
                return f"the box ({where}) shows {len(icon)} pixels of the error icon's red"
            return None

        settle("the error box with its icon and text", unreadable, STEP_WAIT)
        if s.windows(MAIN_TITLE):
            raise Failure("a main window opened, though the program made no screen")
        s.key(box, key)
        s.expect_exit(0)


for _key in ("Return", "KP_Enter", "space", "Escape"):
    make_penfirst_case(_key)


@case("largewindow", program="korvel-prog-corner")
def case_largewindow(s):
    # A window larger than the screen (3000 x 2000 on 1280 x 800), moved so that
    # its bottom right corner shows. The program paints the whole window black
    # with a white square near that corner: a present of the whole window, which
    # goes to the server piece by piece. The screen must show the square, black
    # around it, where it is in the window.
    w, h = 3000, 2000
    check_maximised(s, s.main)
    s.x(["wmctrl", "-i", "-r", s.main.id, "-b", "remove,maximized_vert,maximized_horz"])
    s.x(["xdotool", "windowsize", s.main.id, str(w), str(h)])
    settle("the window 3000 x 2000",
           lambda: None if (s.geometry(s.main).width, s.geometry(s.main).height) == (w, h)
           else f"it is {s.geometry(s.main)}", STEP_WAIT)
    s.x(["xdotool", "windowmove", s.main.id, str(SCREEN_W - w - 40), str(SCREEN_H - h - 60)])
    settle("the window's corner on the screen",
           lambda: None if s.geometry(s.main).x + w < SCREEN_W else f"it is {s.geometry(s.main)}",
           STEP_WAIT)
    s.key(s.main, "a")
    wait_until("the program's square at 3000 x 2000",
               lambda: f"square {w} {h}" in s.log_text("demo-stdout.txt"), STEP_WAIT)

    def square_missing():
        geo = s.geometry(s.main)
        left, top = geo.x + w - 60, geo.y + h - 60  # the square's top left on the screen
        if not (3 <= left and left + 43 <= SCREEN_W and 3 <= top and top + 43 <= SCREEN_H):
            return f"the window is at {geo}: the square would be off the screen"
        shot = s.screenshot()
        inside = [shot.pixel(left + dx, top + dy) for dx in (1, 20, 38) for dy in (1, 20, 38)]
        around = [shot.pixel(left - 3, top + 20), shot.pixel(left + 43, top + 20),
                  shot.pixel(left + 20, top - 3), shot.pixel(left + 20, top + 43)]
        if any(p != (255, 255, 255) for p in inside):
            return f"inside the square at ({left}, {top}) the screen shows {inside}"
        if any(p != (0, 0, 0) for p in around):
            return f"around the square at ({left}, {top}) the screen shows {around}"
        return None

    settle("the square on the screen", square_missing, STEP_WAIT)
    s.double_click(s.main, w - 200, h - 200, 1)
    s.key(s.wait_box(), "Return")  # "Beenden"
    s.expect_exit(0)


# -- screens of other depths ------------------------------------------------------


@case("depth16", depth=16)
def case_depth16(s):
    # 5 and 6 bits a colour: green 128 shows as 129, so only the field's black,
    # white and red are compared exactly.
    check_drawn_at_depth(s, exact_colours=False)


@case("depth30", depth=30)
def case_depth30(s):
    # The default visual has 10 bits a colour, which the window surface cannot
    # take; the window gets a 32-bit visual of the same screen instead.
    check_drawn_at_depth(s, exact_colours=True)


@case("depth8", depth=8, wait_window=False)
def case_depth8(s):
    # Nothing on an 8-bit screen can hold the picture: one clear message, exit
    # code 1, no window left black.
    s.expect_exit(1)
    err = s.log_text("demo-stderr.txt")
    lines = [line for line in err.splitlines() if line.startswith("korvel:")]
    if len(lines) != 1 or not lines[0].startswith("korvel: cannot draw on this display"):
        raise Failure(f"expected one message 'korvel: cannot draw on this display ...', "
                      f"standard error has:\n{err}")


# -- the probe: the keyboard buffer and the Erase mode --------------------------
#
# probe.cpp paints a black ground over (20, 20)-(280, 120) and, with a red pen
# filling solidly in Erase mode, the rectangles (40, 40)-(100, 100) before it writes
# a text and (180, 40)-(240, 100) after it; both must come out white. Then it
# prints every code its keyboard buffer gains, one line each.

BUFFER_WAIT = 5.0  # keys typed showing up on the probe's output


def probe_codes(s):
    """The codes the probe has written since its READY line."""
    lines = s.log_text("demo-stdout.txt", limit=1 << 20).split()
    if "READY" not in lines:
        return None
    return [int(v) for v in lines[lines.index("READY") + 1:]]


def wait_probe_ready(s):
    def ready():
        if s.demo.poll() is not None:
            raise Failure(f"the probe ended ({describe_status(s.demo.returncode)})")
        return probe_codes(s) is not None

    wait_until("the probe's READY line", ready, START_WAIT)


def press(s, *keysyms):
    """Types keysyms into the main window, one after another.

    Without --clearmodifiers, which would take the NumLock state away for the
    keystroke as well.
    """
    s.note(f"keys {' '.join(keysyms)}")
    s.activate(s.main)
    s.x(["xdotool", "key", "--delay", "30", *keysyms])


def expect_codes(s, want, what):
    def problem():
        got = probe_codes(s)
        return None if got == want else f"the buffer holds {got}, expected {want}"

    settle(what, problem, BUFFER_WAIT)
    s.note(f"{what}: {want}")


@case("erase", program="probe")
def case_erase(s):
    wait_probe_ready(s)
    geo = s.geometry(s.main)

    def problem():
        img, _ = client_shot(s, geo)
        for what, (x, y, w, h), colour in (
                ("the ground", (22, 22, 16, 16), BLACK),
                ("the ground between the rectangles", (104, 104, 70, 14), BLACK),
                ("the rectangle before Print", (41, 41, 58, 58), WHITE),
                ("the rectangle after Print", (181, 41, 58, 58), WHITE)):
            colours = img.block(x, y, w, h)
            if colours != {colour}:
                return f"{what} at {w}x{h}+{x}+{y} shows {sorted(colours)}, expected {colour}"
        return None

    settle("Erase mode fills with the background before and after Print", problem, STEP_WAIT)
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


# The keypad's keys, as the X server's default keymap names them without and with
# NumLock, and the codes they append.
KEYPAD = [("KP_Home", 19, "7"), ("KP_End", 20, "1"), ("KP_Left", 26, "4"), ("KP_Up", 24, "8"),
          ("KP_Right", 23, "6"), ("KP_Down", 27, "2"), ("KP_Prior", 21, "9"),
          ("KP_Next", 22, "3"), ("KP_Insert", 17, "0"), ("KP_Delete", 18, ".")]


@case("keypad", program="probe")
def case_keypad(s):
    wait_probe_ready(s)
    # NumLock is off on a new X server: the navigation keys' codes.
    press(s, *[k for k, _, _ in KEYPAD])
    off = [code for _, code, _ in KEYPAD]
    expect_codes(s, off, "the keypad with NumLock off")
    # NumLock on: the same keys type digits and the decimal point.
    press(s, "Num_Lock", *[k for k, _, _ in KEYPAD])
    on = [ord(c) for _, _, c in KEYPAD]
    expect_codes(s, off + on, "the keypad with NumLock on")
    # Shift held makes them navigation keys again.
    press(s, "shift+KP_Home", "shift+KP_Left", "Num_Lock")
    expect_codes(s, off + on + [19, 26], "the keypad with NumLock on and Shift held")
    # And NumLock off again.
    press(s, "KP_Home", "KP_Delete")
    expect_codes(s, off + on + [19, 26, 19, 18], "the keypad with NumLock off again")
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


@case("ctrlkeys", program="probe")
def case_ctrlkeys(s):
    wait_probe_ready(s)
    # Enter appends 0 on its key-down, then its character; Ctrl+[ appends 27 and
    # shows no Escape message.
    press(s, "ctrl+Return", "ctrl+BackSpace", "ctrl+bracketleft", "ctrl+backslash",
          "ctrl+bracketright", "ctrl+a", "Return")
    expect_codes(s, [0, 10, 127, 27, 28, 29, 1, 0, 13], "the characters typed with Ctrl")
    s.expect_running(0.5, forbid_boxes=True)
    s.close(s.main)
    s.expect_exit(0, forbid_boxes=True)


# ---------------------------------------------------------------------------
# running
# ---------------------------------------------------------------------------


class _Interrupted(BaseException):
    pass


def _raise_interrupt(signum, _frame):
    raise _Interrupted(signal.Signals(signum).name)


def report_stacks(who, pid, path):
    """Prints the threads' stacks of a running process and keeps them in path."""
    stacks = thread_stacks(pid)
    with open(path, "w") as f:
        f.write(stacks + "\n")
    print(f"  {who}'s threads:")
    print("".join(f"    {line}\n" for line in stacks.splitlines()), end="")


def report_failure(name, s, error, artifacts):
    print(f"FAIL {name}: {error}", flush=True)
    if artifacts is None:
        artifacts = tempfile.mkdtemp(prefix=f"korvel-e2e-{name}-")
    else:
        artifacts = os.path.join(artifacts, name)
        os.makedirs(artifacts, exist_ok=True)
    print(f"  display: {s.display}")
    if s.display:
        try:
            print("  windows (wmctrl -lGp):")
            listing = s.x(["wmctrl", "-lGp"], check=False).stdout
            print("".join(f"    {line}\n" for line in listing.splitlines()) or "    (none)\n", end="")
        except Failure as e:
            print(f"    unavailable: {e}")
        try:
            # Every top-level window of the server, managed or not, with its map
            # state: a program window that exists but stays unmapped waits for
            # the window manager (SDL's show waits for the map without a limit).
            tree = s.x(["xwininfo", "-root", "-children"], check=False).stdout
            ids = re.findall(r"^\s+(0x[0-9a-f]+) (\(has no name\)|\"[^\"]*\")", tree, re.M)
            print("  top-level windows (xwininfo):")
            named = [(wid, name) for wid, name in ids if name != "(has no name)"]
            for wid, name in named[:20]:
                info = s.x(["xwininfo", "-id", wid], check=False).stdout
                state = re.search(r"Map State: (\w+)", info)
                print(f"    {wid} {name} {state.group(1) if state else '?'}")
            if not named:
                print("    (none with a name)")
        except Failure as e:
            print(f"    unavailable: {e}")
        try:
            path = os.path.join(artifacts, "screen.png")
            s.screenshot(path)
            print(f"  screenshot: {path}")
        except Exception as e:  # diagnostics must not hide the failure itself
            print(f"  screenshot unavailable: {e}")
    if s.last_shot is not None:
        # The screen may have changed since: this is what the failed check saw.
        try:
            path = os.path.join(artifacts, "last-shot.png")
            s.last_shot.save_png(path)
            print(f"  client area the last check looked at: {path}")
        except Exception as e:
            print(f"  last shot unavailable: {e}")
    for what, proc in (("X server", s.xvfb), ("window manager", s.wm)):
        if proc is not None and proc.poll() is not None:
            print(f"  {what}: ended ({describe_status(proc.returncode)})")
    if s.demo is not None:
        status = s.demo.poll()
        print(f"  demo: {describe_status(status)}")
        if status is None:
            # A program still running when it should have answered may hang:
            # where each of its threads stands says where.
            report_stacks("demo", s.demo.pid, os.path.join(artifacts, "stacks.txt"))
            # The program may be waiting for the window manager (to map its
            # window, say): where that one stands too.
            if s.wm is not None and s.wm.poll() is None:
                report_stacks("window manager", s.wm.pid, os.path.join(artifacts, "wm-stacks.txt"))
    if s.steps:
        print("  steps:")
        print("".join(f"    {step}\n" for step in s.steps), end="")
    for log in ("demo-stderr.txt", "demo-stdout.txt", "openbox.log", "weston.log", "xvfb.log"):
        text = s.log_text(log)
        if text.strip():
            print(f"  {log}:")
            print("".join(f"    {line}\n" for line in text.splitlines()), end="")
        src = os.path.join(s.workdir, log)
        if os.path.exists(src):
            shutil.copy(src, os.path.join(artifacts, log))
    print(f"  artifacts: {artifacts}", flush=True)


def run_case(name, demo, artifacts, limit, programs=None, probe=None, wine=False):
    with tempfile.TemporaryDirectory(prefix=f"korvel-e2e-{name}-") as work:
        options = dict(CASE_OPTIONS.get(name, {}))
        if options.get("program") == "probe":
            options["program"] = probe
        elif "program" in options:
            if not programs:
                print(f"FAIL {name}: needs --programs (the directory of the test programs)")
                return False
            program = options["program"]
            if wine and not program.endswith(".exe"):
                program += ".exe"
            options["program"] = os.path.join(programs, program)
        s = SESSION(demo, work, wine=wine, **options)
        started = time.monotonic()
        # The whole case, diagnostics included, has a time limit of its own,
        # shorter than the one ctest puts on the process.
        def out_of_time(_signum, _frame):
            raise Failure(f"the case exceeded its time limit of {limit} s")

        signal.signal(signal.SIGALRM, out_of_time)
        signal.alarm(limit)
        try:
            try:
                s.start()
                CASES[name](s)
            except Failure as e:
                signal.alarm(60)  # diagnostics get their own bound
                report_failure(name, s, e, artifacts)
                return False
            except Exception as e:
                signal.alarm(60)
                traceback.print_exc()
                report_failure(name, s, f"harness error: {e!r}", artifacts)
                return False
            print(f"PASS {name} ({time.monotonic() - started:.1f} s)", flush=True)
            return True
        finally:
            signal.alarm(0)
            s.stop()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--demo", help="path of the korvel-demo executable")
    parser.add_argument("--probe", help="path of the korvel-e2e-probe executable")
    parser.add_argument("--programs", metavar="DIR",
                        help="directory of the test programs (tests/programs) some cases run")
    parser.add_argument("--keep-artifacts", metavar="DIR",
                        help="save screenshots and logs of failed cases under DIR/CASE")
    parser.add_argument("--timeout", type=int, default=90,
                        help="time limit of one case in seconds (default 90)")
    parser.add_argument("--wine", action="store_true",
                        help="the demo is a Windows program: run it under Wine (WINEPREFIX)")
    parser.add_argument("--list", action="store_true", help="print the case names and exit")
    parser.add_argument("cases", nargs="*", metavar="CASE")
    args = parser.parse_args(argv)

    if args.list:
        print("\n".join(CASES))
        return 0
    unknown = [c for c in args.cases if c not in CASES]
    if not args.demo or not args.cases or unknown:
        parser.error(f"need --demo and known cases ({', '.join(CASES)})"
                     + (f"; unknown: {', '.join(unknown)}" if unknown else ""))
    if not os.access(args.demo, os.X_OK):
        print(f"e2e: the demo {args.demo} is not an executable file", file=sys.stderr)
        return 1
    demo = os.path.abspath(args.demo)
    probe = None
    if any(CASE_OPTIONS.get(c, {}).get("program") == "probe" for c in args.cases):
        if not args.probe or not os.access(args.probe, os.X_OK):
            print(f"e2e: the probe {args.probe} is not an executable file", file=sys.stderr)
            return 1
        probe = os.path.abspath(args.probe)
    required = REQUIRED_TOOLS + (["wine", "wineserver"] if args.wine else [])
    missing = [t for t in required if shutil.which(t) is None]
    if missing:
        print(f"e2e: missing tools: {', '.join(missing)} (scripts/setup installs them)",
              file=sys.stderr)
        return 1
    if args.wine and not os.path.isdir(os.environ.get("WINEPREFIX", "")):
        print("e2e: --wine needs WINEPREFIX, a Wine prefix (run under tests/wine/session)",
              file=sys.stderr)
        return 1

    # A termination request still cleans up the X server and the demo.
    signal.signal(signal.SIGTERM, _raise_interrupt)
    signal.signal(signal.SIGHUP, _raise_interrupt)

    passed = failed = 0
    try:
        for name in args.cases:
            if run_case(name, demo, args.keep_artifacts, args.timeout,
                        os.path.abspath(args.programs) if args.programs else None, probe,
                        args.wine):
                passed += 1
            else:
                failed += 1
    except _Interrupted as e:
        print(f"e2e: stopped by {e}", file=sys.stderr)
        return 1
    if len(args.cases) > 1:
        print(f"e2e: {passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
