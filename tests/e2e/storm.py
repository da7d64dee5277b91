#!/usr/bin/env python3
"""Window-management storms over korvel-demo on a real X server.

The demonstration runs under Xvfb and openbox as in e2e.py (whose session,
screenshots and checks this reuses) while the window manager and a second
window work on its window: minimise and restore, cover and uncover, move,
resize. Afterwards the screen must still show the field's frame and divider and
the trails drawn before the storm, the balls must still be moving, and a
double-click must still end the program through "Beenden" with exit code 0.

    storm.py --demo PATH [--keep-artifacts DIR] [--timeout SECONDS] CASE...
    storm.py --list

Cases:
  keep    minimise and restore, cover with another window and uncover (three
          times each): nothing of the picture may be lost.
  resize  un-maximise, move (partly off the screen too), resize through small
          and large sizes, maximise again: nothing of the picture may be lost,
          and no disc may be left behind (a smaller window keeps what it cuts
          off, and the balls draw on there).
  tiny    un-maximise and shrink the window to a pixel and a few, then
          maximise again: the same.
  wmgone  the window manager ends: the program runs on, and a double-click
          still ends it through "Beenden" with exit code 0.
  boxstorm  while "Beenden" is shown: a close request for the main window,
          minimise and restore, cover and uncover; the box stays until it is
          confirmed, then the program ends with exit code 0.
  xgone   the X server ends: the program stops at once with exit code 1 and
          says why, rather than hanging or claiming success.
  waitsleep, waitbusy  a program that drew five discs sleeps (or spins on
          its clock) outside the library: minimise and restore, cover and
          uncover, twice; the discs are back each time while it still waits.
  xgonesleep, xgonebox  the X server ends while such a program sleeps, or
          while "Beenden" is shown: the program ends at once with exit code 1
          and says once that the display was lost.

Every wait is bounded (e2e.py's limits); on failure the harness prints the
window list, the demo's output and a screenshot's path.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  (the harness beside this file)
from e2e import STEP_WAIT, Failure, settle, wait_until  # noqa: E402

# The picture checks of e2e.py this builds on. Without them (an older e2e.py)
# the cases are skipped, with exit code SKIP, rather than failing to load.
NEEDED = ["BALL_RADIUS", "GREEN", "RED", "client_shot", "discs", "field_problem", "stray_colours"]
SKIP = 77
if all(hasattr(e2e, name) for name in NEEDED):
    from e2e import (BALL_RADIUS, GREEN, RED, client_shot, discs,  # noqa: E402
                     field_problem, stray_colours)

CASES = {}
REPEAT = 3
COVER_TITLE = "storm-cover"
MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}


def case(name, **options):
    def register(fn):
        CASES[name] = fn
        e2e.CASE_OPTIONS[name] = options  # the session's: which program runs
        return fn

    return register


# -- what the picture holds ------------------------------------------------------


def trails(img):
    """Per colour, the trail pixels: those farther from every disc than its rim."""
    found = {}
    for name, colour in (("red", RED), ("green", GREEN)):
        pixels = img.positions(colour)
        centres = [(d.x, d.y) for d in discs(pixels)]
        found[name] = {p for p in pixels if all((p[0] - cx) ** 2 + (p[1] - cy) ** 2
                                                > (BALL_RADIUS + 3) ** 2 for cx, cy in centres)}
    return found


def lost_trail(before, img):
    """Trail pixels of before that img no longer shows."""
    now = {"red": img.positions(RED), "green": img.positions(GREEN)}
    centres = [(d.x, d.y) for pixels in now.values() for d in discs(pixels)]
    lost = {}
    for name, pixels in before.items():
        gone = [p for p in pixels - now[name]
                # a disc standing on an old dot shows it inverted
                if all((p[0] - cx) ** 2 + (p[1] - cy) ** 2 > (BALL_RADIUS + 3) ** 2
                        for cx, cy in centres)]
        if gone:
            lost[name] = sorted(gone)
    return lost


def picture_with_trails(s, minimum=150):
    """Waits until the field is drawn and both trails are long; returns the shot."""
    geo = s.geometry(s.main)
    shot = []

    def problem():
        img, _ = client_shot(s, geo)
        why = field_problem(img)
        if why:
            return why
        t = trails(img)
        short = [f"{name} {len(p)}" for name, p in t.items() if len(p) < minimum]
        if short:
            return f"trails still short: {', '.join(short)} pixels"
        shot[:] = [img]
        return None

    settle("the field with both trails", problem, 10.0)
    return geo, shot[0]


def still_moving(s, geo):
    """Both balls' discs, one each, move between two shots half a second apart."""
    def positions():
        img, _ = client_shot(s, geo)
        found = {}
        for name, colour in (("red", RED), ("green", GREEN)):
            d = [d for d in discs(img.positions(colour)) if d.disc_sized]
            if len(d) != 1:
                return None, f"expected one {name} disc, found {d}"
            found[name] = (d[0].x, d[0].y)
        return found, None

    first = []

    def seen():
        found, why = positions()
        if why:
            return why
        first[:] = [found]
        return None

    settle("both discs", seen, STEP_WAIT)
    time.sleep(0.5)

    def moved():
        found, why = positions()
        if why:
            return why
        stuck = [name for name in found if found[name] == first[0][name]]
        return f"the {' and '.join(stuck)} disc did not move" if stuck else None

    settle("both balls moving", moved, STEP_WAIT)


def expect_picture_kept(s, geo, kept, what):
    """The frame and divider intact, every trail pixel of before still there (but
    under a disc, which shows it inverted), one disc per ball, nothing else."""
    def problem():
        img, _ = client_shot(s, geo)
        stray = stray_colours(img)
        if stray:
            return f"{len(stray)} pixels of other colours, first {stray[0]}: {img.pixel(*stray[0])}"
        why = field_problem(img)
        if why:
            return why
        lost = lost_trail(kept, img)
        if lost:
            return "; ".join(f"{len(p)} pixels of the {n} trail are gone, first {p[0]}"
                             for n, p in lost.items())
        return None

    settle(f"the frame, the divider and every trail pixel after {what}", problem, STEP_WAIT)
    still_moving(s, geo)


def end_with_double_click(s):
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    s.key(box, "Return")
    s.expect_exit(0)


# -- window-manager actions ----------------------------------------------------------


def state_is(s, win, want, absent=()):
    def problem():
        state = s.wm_state(win)
        if not want <= state or state & set(absent):
            return f"_NET_WM_STATE is {sorted(state)}"
        return None

    return problem


def minimise_and_restore(s):
    s.note("minimise")
    s.x(["xdotool", "windowminimize", "--sync", s.main.id], timeout=STEP_WAIT)
    settle("minimised", state_is(s, s.main, {"_NET_WM_STATE_HIDDEN"}), STEP_WAIT)
    time.sleep(0.3)  # the demo draws on while nobody sees it
    s.note("restore")
    s.x(["wmctrl", "-ia", s.main.id])
    settle("restored", state_is(s, s.main, MAXIMISED, absent={"_NET_WM_STATE_HIDDEN"}), STEP_WAIT)


def cover_and_uncover(s, geo):
    # Another program's window over the middle of the field.
    w, h = geo.width // 2, geo.height // 2
    x, y = geo.x + geo.width // 4, geo.y + geo.height // 4
    s.note(f"cover with a {w}x{h} window at ({x}, {y})")
    cover = e2e.spawn(["xmessage", "-title", COVER_TITLE, "-geometry", f"{w}x{h}+{x}+{y}",
                       "covering the demonstration"],
                      env=s.env(), out=e2e.subprocess.DEVNULL, err=e2e.subprocess.DEVNULL)
    try:
        wait_until("the covering window", lambda: s.windows(COVER_TITLE), STEP_WAIT)
        time.sleep(0.3)
    finally:
        s.note("uncover")
        e2e.kill_group(cover)
    wait_until("the covering window to go", lambda: not s.windows(COVER_TITLE), STEP_WAIT)


def set_geometry(s, x, y, w, h, slack=2):
    """Moves and resizes the (not maximised) main window; waits until it has
    (the window manager may keep a tiny window a little larger: `slack`)."""
    s.note(f"geometry {w}x{h}+{x}+{y}")
    s.x(["wmctrl", "-ir", s.main.id, "-e", f"0,{x},{y},{w},{h}"])

    def problem():
        geo = s.geometry(s.main)
        if not (abs(geo.width - w) <= slack and abs(geo.height - h) <= slack):
            return f"client area is {geo}"
        return None

    settle(f"the window at {w}x{h}", problem, STEP_WAIT)
    time.sleep(0.15)  # a few steps of the balls at this size


# -- cases -------------------------------------------------------------------------


@case("keep")
def case_keep(s):
    geo, before = picture_with_trails(s)
    kept = trails(before)
    for _ in range(REPEAT):
        minimise_and_restore(s)
        cover_and_uncover(s, geo)
    if s.geometry(s.main).width != geo.width:
        raise Failure(f"the window changed its size to {s.geometry(s.main)}, was {geo}")
    expect_picture_kept(s, geo, kept, "minimising and covering")
    end_with_double_click(s)


@case("resize")
def case_resize(s):
    geo, before = picture_with_trails(s)
    kept = trails(before)
    s.note("un-maximise")
    s.x(["wmctrl", "-ir", s.main.id, "-b", "remove,maximized_vert,maximized_horz"])
    settle("un-maximised", state_is(s, s.main, set(), absent=MAXIMISED), STEP_WAIT)
    # Moves keep the size; sizes run from large to small and back.
    sizes = [(1000, 650), (700, 500), (1200, 740), (160, 120), (900, 600), (1100, 700)]
    moves = [(300, 40), (-400, 100), (900, 500), (10, 10)]
    for w, h in sizes[:2]:
        set_geometry(s, 10, 10, w, h)
    for x, y in moves:
        s.note(f"move to ({x}, {y})")
        s.x(["wmctrl", "-ir", s.main.id, "-e", f"0,{x},{y},-1,-1"])
        time.sleep(0.15)
    for w, h in sizes[2:]:
        set_geometry(s, 10, 10, w, h)
    s.note("maximise")
    s.x(["wmctrl", "-ir", s.main.id, "-b", "add,maximized_vert,maximized_horz"])
    settle("maximised again", state_is(s, s.main, MAXIMISED), STEP_WAIT)

    def same_size():
        now = s.geometry(s.main)
        return None if (now.width, now.height) == (geo.width, geo.height) else f"client area {now}"

    settle("the maximised size again", same_size, STEP_WAIT)
    expect_picture_kept(s, geo, kept, "the resizes")
    end_with_double_click(s)


@case("tiny")
def case_tiny(s):
    geo, before = picture_with_trails(s, minimum=20)
    kept = trails(before)
    s.note("un-maximise")
    s.x(["wmctrl", "-ir", s.main.id, "-b", "remove,maximized_vert,maximized_horz"])
    settle("un-maximised", state_is(s, s.main, set(), absent=MAXIMISED), STEP_WAIT)
    for w, h in ((1, 1), (2, 3), (40, 30), (1, 600), (900, 1)):
        set_geometry(s, 10, 10, w, h, slack=40)
    s.note("maximise")
    s.x(["wmctrl", "-ir", s.main.id, "-b", "add,maximized_vert,maximized_horz"])
    settle("maximised again", state_is(s, s.main, MAXIMISED), STEP_WAIT)

    expect_picture_kept(s, geo, kept, "shrinking to a pixel")
    end_with_double_click(s)


@case("boxstorm")
def case_boxstorm(s):
    geo, _ = picture_with_trails(s, minimum=20)
    s.double_click(s.main, 300, 300, 1)
    box = s.wait_box()
    # The box is modal: the main window's close request is dropped, window
    # management goes on.
    s.close(s.main)
    for _ in range(2):
        minimise_and_restore(s)
        cover_and_uncover(s, geo)
    if s.demo.poll() is not None:
        raise Failure(f"the demo ended ({e2e.describe_status(s.demo.returncode)}) "
                      f"before its box was confirmed")
    if [b.id for b in s.boxes()] != [box.id]:
        raise Failure(f"expected the one box {box}, found {s.boxes()}")
    s.key(box, "Return")
    s.expect_exit(0)


@case("wmgone")
def case_wmgone(s):
    geo, _ = picture_with_trails(s, minimum=20)
    s.note("the window manager ends")
    e2e.kill_group(s.wm)
    time.sleep(0.5)
    if s.demo.poll() is not None:
        raise Failure(f"the demo ended ({e2e.describe_status(s.demo.returncode)}) "
                      f"with the window manager")
    still_moving(s, geo)
    s.double_click(s.main, 300, 300, 1)
    # No window manager lists the box now (wmctrl asks the window manager): find
    # it by its name, give it the focus, confirm it.
    wait_until("the Beenden box", lambda: s.x(["xdotool", "search", "--name", e2e.BOX_TITLE],
                                               check=False).stdout.split(), STEP_WAIT)
    box = s.x(["xdotool", "search", "--name", e2e.BOX_TITLE]).stdout.split()[0]
    s.note(f"box window {box}")
    s.x(["xdotool", "windowfocus", "--sync", box], timeout=STEP_WAIT)
    s.x(["xdotool", "key", "Return"])
    s.expect_exit(0)


@case("xgone")
def case_xgone(s):
    picture_with_trails(s, minimum=20)
    s.note("the X server ends")
    e2e.kill_group(s.xvfb)
    try:
        s.demo.wait(timeout=e2e.EXIT_WAIT)
    except e2e.subprocess.TimeoutExpired:
        raise Failure(f"the demo still runs {e2e.EXIT_WAIT:g} s after its display went") from None
    if s.demo.returncode != 1:
        raise Failure(f"the demo ended with {e2e.describe_status(s.demo.returncode)}, expected 1")
    said = s.log_text("demo-stderr.txt")
    if "X connection" not in said and "korvel" not in said:
        raise Failure(f"the demo did not say why it ended: {said!r}")
    s.note(f"the demo said: {said.strip()!r}")
    s.display = None  # nothing left to take a screenshot of


# -- a program waiting outside the library ---------------------------------------

DISCS = 5  # that korvel-prog-draw-wait draws


def restart_waiting(s, mode):
    """The session's draw-wait program made way for one that waits in `mode`."""
    e2e.kill_group(s.demo)
    s.demo.wait()
    wait_until("the first program's window to go", lambda: not s.windows(e2e.MAIN_TITLE),
               STEP_WAIT)
    s.demo = e2e.spawn((["wine"] if s.wine else []) + [s.demo_path, mode],
                       env=s.env() if s.wine else s.env(SDL_VIDEODRIVER="x11"), cwd=s.workdir,
                       out=s._log("demo-stdout.txt"), err=s._log("demo-stderr.txt"))
    s.main = wait_until("the main window", lambda: (s.windows(e2e.MAIN_TITLE) or [None])[0],
                        e2e.START_WAIT)
    s.note(f"main window {s.main}")


def expect_discs(s, what):
    """All five red discs in the window while the program still waits."""
    def problem():
        if s.demo.poll() is not None:
            raise Failure(f"the program ended ({e2e.describe_status(s.demo.returncode)}) "
                          f"during its wait")
        geo = s.geometry(s.main)
        if geo.x < 0 or geo.y < 0 or geo.x + geo.width > e2e.SCREEN_W or \
                geo.y + geo.height > e2e.SCREEN_H:
            return f"the window is at {geo}, not yet back on the screen"
        img, _ = client_shot(s, geo)
        found = [d for d in discs(img.positions(RED)) if d.width > 40 and d.height > 40]
        return None if len(found) == DISCS else f"{len(found)} of {DISCS} discs on the screen"

    settle(f"the discs {what}, the program waiting outside the library", problem, STEP_WAIT)


def waiting_keeps_picture(s, mode):
    if mode != "sleep":
        restart_waiting(s, mode)
    expect_discs(s, "drawn")
    for _ in range(2):
        minimise_and_restore(s)
        expect_discs(s, "after minimising and restoring")
        cover_and_uncover(s, s.geometry(s.main))
        expect_discs(s, "after covering and uncovering")
    s.note("the program's wait ends")
    open(os.path.join(s.workdir, "draw-wait-enough"), "w").close()
    s.expect_exit(0)


@case("waitsleep", program="korvel-prog-draw-wait")
def case_waitsleep(s):
    waiting_keeps_picture(s, "sleep")


@case("waitbusy", program="korvel-prog-draw-wait")
def case_waitbusy(s):
    waiting_keeps_picture(s, "busy")


def lost_once(s):
    """The X server ends: the program stops at once with exit code 1, saying so
    once."""
    s.note("the X server ends")
    e2e.kill_group(s.xvfb)
    try:
        s.demo.wait(timeout=e2e.EXIT_WAIT)
    except e2e.subprocess.TimeoutExpired:
        raise Failure(f"the program still runs {e2e.EXIT_WAIT:g} s after its display went") \
            from None
    s.display = None  # nothing left to take a screenshot of
    if s.demo.returncode != 1:
        raise Failure(f"the program ended with {e2e.describe_status(s.demo.returncode)}, "
                      f"expected 1")
    said = s.log_text("demo-stderr.txt")
    lines = [ln for ln in said.splitlines() if "connection to the display was lost" in ln]
    if len(lines) != 1:
        raise Failure(f"the program said it lost the display {len(lines)} times: {said!r}")


@case("xgonesleep", program="korvel-prog-draw-wait")
def case_xgonesleep(s):
    expect_discs(s, "drawn")
    lost_once(s)


@case("xgonebox")
def case_xgonebox(s):
    picture_with_trails(s, minimum=20)
    s.double_click(s.main, 300, 300, 1)
    s.wait_box()
    lost_once(s)


def main(argv):
    missing = [name for name in NEEDED if not hasattr(e2e, name)]
    if missing and "--list" not in argv:
        print(f"SKIP: e2e.py lacks {', '.join(missing)}", flush=True)
        return SKIP
    # e2e.py's runner, over these cases.
    e2e.CASES = CASES
    return e2e.main(argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
