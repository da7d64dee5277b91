#!/usr/bin/env python3
"""The backend contract: one table of cases that every backend runs, each on
servers of its own, judged on the screen.

    contract.py --backend x11|wayland|wine|web --build DIR CASE
    contract.py --backend B --list        the cases, one a line
    contract.py --table                   the table: each case on each backend

The cases:
  drawn_main       what a pen drew is on the screen within the limit while the
                   program keeps calling the library (the main thread presents);
                   the figure's lines count only with their end pixels
  drawn_presenter  the same while the program sleeps outside the library (the
                   presenting thread presents)
  escape_box_centred  the Escape message's box is centred on the screen
  error_box_centred   the box of a pen made before the screen is centred
  error_box_Return    Return dismisses that box, and the program ends
  box_KEY          a MessageDlg box (centred on the screen) is dismissed by KEY
                   (Return, KP_Enter, space, Escape), and the program goes on
                   without a second box
  focus_after_box  keys typed after the box go to the main window unasked
  focus_after_box_no_wm  the same on an X server without a window manager,
                   where nobody but the program gives the focus back
  drawn_before_box what the program drew just before a box is on the screen
                   while the box is up
  lost_display     the display going away ends the program with exit code 1
                   and a message saying so

The draw cases run the program up to five times and take the best (in a
sanitizer build within draw_then_wait's own limit of 250 ms): a late frame
on a loaded machine is not a fault, a slow present path is late every time.
A case a backend cannot run exits with 77 (ctest: skipped), saying why; so does
a case that shows a known fault of the program on that backend, unless
KORVEL_CONTRACT_KNOWN_FAULTS is set (then it runs, and fails until fixed).
On the page (--backend web, --build the browser build) a case is the page's
own harness's: tests/web/run.cjs contract_CASE in headless Chromium.
With --wine the programs are the Windows build's (.exe), run under Wine in the
prefix WINEPREFIX names (tests/wine/session makes one).
Python standard library only; every wait is bounded (e2e.py's limits).
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_then_wait  # noqa: E402  (the harnesses beside this file)
import e2e  # noqa: E402
from e2e import (EXIT_WAIT, SCREEN_H, SCREEN_W, STEP_WAIT, Failure, near,  # noqa: E402
                 settle, wait_until)

BACKENDS = ("x11", "wayland", "wine", "web")
SKIPPED = 77

# On the screen within this many milliseconds of the drawing call's return.
DRAW_LIMIT_MS = {"x11": 20, "wine": 20,
                 # weston composes the client's buffer into its output at its own
                 # frame rate, up to a frame (17 ms) after the commit, and the
                 # probe reads the whole X screen weston shows the output on.
                 "wayland": 50}
DRAW_RUNS = 5
# The draw cases and draw_then_wait's mode for each.
DRAW_MODES = {"drawn_main": "calls", "drawn_presenter": "sleep"}
BOX_KEYS = ("Return", "KP_Enter", "space", "Escape")
BOX_PROGRAM = "korvel-prog-box"

# (case, backend) -> why the backend cannot run the case: an expected skip.
CANNOT = {
    ("error_box_centred", "wayland"):
        "no window to find the program by: the Wayland session finds a client by its "
        "client area on weston's output, and the pen-first program opens none",
    ("error_box_Return", "wayland"):
        "no window to find the program by (as for error_box_centred)",
    ("focus_after_box_no_wm", "wine"):
        "Wine takes keys in only after the window manager's answers (its session waits "
        "for the maximised window), so there is no Wine session without one",
    ("focus_after_box_no_wm", "wayland"):
        "weston is the window manager: there is no session without one",
    ("focus_after_box_no_wm", "web"):
        "a page has no window manager to be without: the browser gives the focus within "
        "the page, and focus_after_box checks that the program takes it back",
    ("lost_display", "web"):
        "a page has no display connection to lose: closing the tab ends the program with it",
}
# (case, backend) -> a fault of the program that the case shows, not yet fixed:
# skipped with the reason, run with KORVEL_CONTRACT_KNOWN_FAULTS=1.
KNOWN_FAULTS = {}
CASES = ["drawn_main", "drawn_presenter", "escape_box_centred", "error_box_centred",
         "error_box_Return"] + \
    [f"box_{key}" for key in BOX_KEYS] + \
    ["focus_after_box", "focus_after_box_no_wm", "drawn_before_box", "lost_display"]
# The page's rows run in the page's own harness (tests/web/run.cjs, in build-web/,
# ctest label web), each as the test contract_web_CASE: this table starts that
# harness's case contract_CASE, which drives the browser.
WEB_HARNESS_CASES = [c for c in CASES if (c, "web") not in CANNOT]


def web_run(case):
    return f"run by tests/web: contract_web_{case}" if case in WEB_HARNESS_CASES else None


def web_case(build, case):
    """The page's row: node tests/web/run.cjs contract_CASE on the pages of the
    browser build BUILD (its browser package installed by the web_npm_ci test)."""
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    env = dict(os.environ)
    env.setdefault("KORVEL_SOURCE", source)
    env.setdefault("KORVEL_WEB_BUILD", build)
    env.setdefault("KORVEL_WEB_NODE", os.path.join(build, "tests", "web", "node"))
    command = ["node", os.path.join(source, "tests", "web", "run.cjs"), f"contract_{case}"]
    try:
        return e2e.subprocess.run(command, env=env, timeout=110).returncode
    except e2e.subprocess.TimeoutExpired:
        print(f"FAIL: {' '.join(command)} still ran after 110 s")
        return 1


def skip_reason(case, backend):
    if (case, backend) in KNOWN_FAULTS and not os.environ.get("KORVEL_CONTRACT_KNOWN_FAULTS"):
        return KNOWN_FAULTS[(case, backend)]
    return CANNOT.get((case, backend))


# ---------------------------------------------------------------------------
# the draw cases: draw_then_wait and its probes
# ---------------------------------------------------------------------------

def draw_case(backend, build, mode):
    if backend == "wine":
        program = os.path.join(build, "tests", "e2e", "korvel-e2e-draw-then-wait.exe")
        watch = os.path.join(build, "tests", "e2e", "disc-watch")
        once = lambda: draw_then_wait.measure_wine(program, watch, mode)  # noqa: E731
    else:
        program = os.path.join(build, "tests", "e2e", "korvel-e2e-draw-then-wait")
        once = lambda: draw_then_wait.measure(program, mode,  # noqa: E731
                                              on_wayland=backend == "wayland")
    limit = DRAW_LIMIT_MS[backend]
    if backend != "wine" and e2e.sanitized(program):
        # The sanitizers slow the probe's own reads of the screen (on weston the
        # whole screen, each read several times the frame): the figure must be
        # whole there, within draw_then_wait's limit.
        limit = draw_then_wait.LIMIT_MS
    times = []
    for run in range(DRAW_RUNS):
        ms, seen, problem = once()
        print(f"run {run + 1}: {seen.strip()}")
        if problem:
            print(f"FAIL: {problem}")
            return 1
        times.append(ms)
        if ms is not None and ms <= limit:
            break
    shown = ", ".join("never" if t is None else f"{t:.1f} ms" for t in times)
    if any(t is not None and t <= limit for t in times):
        print(f"PASS: on the screen within {limit} ms ({shown})")
        return 0
    print(f"FAIL: not all of the figure (the lines' end pixels included) was on the screen "
          f"within {limit} ms in any of {len(times)} runs: {shown}")
    return 1


# ---------------------------------------------------------------------------
# the session cases: e2e.py's runner with these cases
# ---------------------------------------------------------------------------

SESSION_CASES = {}
SESSION_OPTIONS = {}


def session_case(name, **options):
    def register(fn):
        SESSION_CASES[name] = fn
        SESSION_OPTIONS[name] = options
        return fn

    return register


def on_wayland(s):
    """Whether the session is the Wayland one: the program a client of weston,
    whose output (an X window) is the screen."""
    return getattr(s, "x_client", True) is False


def box_geometry(s):
    """The box's client area on the screen, waiting for it: on X11 (and Wine)
    the box's own window; on Wayland found on weston's output."""
    if on_wayland(s):
        return s.wait_box()
    return s.geometry(s.wait_box())


def screen_size(s):
    if on_wayland(s):
        geo = s.geometry(s.main)  # weston's output
        return geo.width, geo.height
    return SCREEN_W, SCREEN_H


def expect_centred(s, what):
    width, height = screen_size(s)
    expected = (width / 2, height / 2)

    def off_centre():
        geo = box_geometry(s)
        if near(geo.centre, expected):
            return None
        return f"its client area is {geo} (centre {geo.centre}), expected centre near {expected}"

    settle(f"{what} centred on the screen", off_centre, STEP_WAIT)


def box_window(s):
    """What keys for the box go to: the box's window on X11, weston's window on
    Wayland (weston hands them to the focused surface). On X11 once the box
    shows its face and text, as a person waits to see it: Wine hands the
    keyboard focus to a new window only after taking in the window manager's
    answers, and keys pressed before are lost."""
    if on_wayland(s):
        return s.main
    box = s.wait_box()

    def undrawn():
        face, ink, where = e2e.box_face(s, box)
        if any(abs(c - f) > e2e.FACE_TOLERANCE for c, f in zip(face, e2e.BOX_FACE)):
            return f"the box ({where}) shows mostly {face}, not its face"
        return None if ink >= e2e.MIN_INK else f"the box ({where}) shows {ink} text pixels"

    settle("the box drawn", undrawn, STEP_WAIT)
    return box


def wait_output(s, word):
    def said():
        if s.demo.poll() is not None:
            raise Failure(f"the program ended ({e2e.describe_status(s.demo.returncode)}) "
                          f"before printing {word}")
        return word in s.log_text("demo-stdout.txt", limit=1 << 20).split()

    wait_until(f"the program's {word} line", said, STEP_WAIT)


def codes_after_ready(s):
    words = s.log_text("demo-stdout.txt", limit=1 << 20).split()
    return [int(w) for w in words[words.index("READY") + 1:]] if "READY" in words else None


def box_gone(s):
    if on_wayland(s):
        s.wait_no_box()
    else:
        wait_until("the box to go", lambda: not s.boxes(), STEP_WAIT)


@session_case("escape_box_centred")
def case_escape_box_centred(s):
    s.key(s.main, "Escape")
    expect_centred(s, "the Escape message's box")
    s.key(box_window(s), "Return")
    s.expect_exit(0)


@session_case("error_box_centred", program="korvel-prog-pen-first", wait_window=False)
def case_error_box_centred(s):
    s.box_title = "Fehler"
    expect_centred(s, "the error box")


@session_case("error_box_Return", program="korvel-prog-pen-first", wait_window=False)
def case_error_box_return(s):
    # The box of a program without a window: Return dismisses it too, and the
    # program ends.
    s.box_title = "Fehler"
    s.key(box_window(s), "Return")
    s.expect_exit(0)


def make_box_case(key):
    @session_case(f"box_{key}", program=BOX_PROGRAM)
    def case_box_key(s):
        wait_output(s, "BOX")
        expect_centred(s, "the MessageDlg box")
        s.key(box_window(s), key)
        wait_output(s, "READY")
        box_gone(s)
        # The key went to the box alone: no Escape message (a second box), no
        # end of the program. (The session's end stops it.)
        s.expect_running(0.5, forbid_boxes=not on_wayland(s))
        if on_wayland(s) and s.box() is not None:
            raise Failure(f"a box is on the output after {key} dismissed the first")


for _key in BOX_KEYS:
    make_box_case(_key)


@session_case("focus_after_box", program=BOX_PROGRAM)
def case_focus_after_box(s):
    wait_output(s, "BOX")
    s.key(box_window(s), "Return")
    wait_output(s, "READY")
    box_gone(s)
    # Typed without choosing a window: the key goes where the focus is, which
    # must be the main window again.
    s.note("key a, to the focused window")
    if on_wayland(s):
        s.key(s.main, "a")  # weston hands it to its focused surface
    else:
        s.x(["xdotool", "key", "a"])

    def got_a():
        codes = codes_after_ready(s)
        return None if codes == [ord("a")] else f"the keyboard buffer gained {codes}, expected [97]"

    settle("the key after the box in the main window's buffer", got_a, STEP_WAIT)


class NoWindowManagerSession(e2e.Session):
    """An X server with no window manager: windows are found by their names,
    and the focus moves only where programs put it."""

    def start_wm(self):
        self.note("no window manager")

    def windows(self, title=None):
        pattern = "." if title is None else f"^{re.escape(title)}$"
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False).stdout
        return [e2e.Window(wid, 0, title or "") for wid in out.split()]

    def activate(self, win):
        self.x(["xdotool", "windowfocus", "--sync", win.id], timeout=STEP_WAIT)


@session_case("focus_after_box_no_wm", program=BOX_PROGRAM, session=NoWindowManagerSession)
def case_focus_after_box_no_wm(s):
    # No window manager hands the focus back when the box goes: the program
    # itself must. The pointer rests outside the main window, where a focus
    # left on the screen's root would not send the keys to it either.
    geo = s.geometry(s.main)
    spot = next(((x, y) for x, y in ((SCREEN_W - 2, SCREEN_H - 2), (1, SCREEN_H - 2),
                                     (SCREEN_W - 2, 1), (1, 1))
                 if not (geo.x <= x < geo.x + geo.width and geo.y <= y < geo.y + geo.height)),
                None)
    if spot is None:
        raise Failure(f"the main window {geo} covers the whole screen: no place for the pointer")
    s.x(["xdotool", "mousemove", str(spot[0]), str(spot[1])])
    s.note(f"pointer at {spot}, outside the main window {geo}")
    case_focus_after_box(s)


@session_case("drawn_before_box", program=BOX_PROGRAM, environment={"KORVEL_BOX_AT_ONCE": "1"})
def case_drawn_before_box(s):
    # On Wayland the session's start has found the client area by the frame the
    # program drew; here the white inside it is checked while the box is up.
    wait_output(s, "BOX")
    box_geometry(s)
    if on_wayland(s):
        c = s.client
        inside = lambda img: img.pixel(c.x + 100, c.y + 100)  # noqa: E731
        shot = s.output
    else:
        geo = s.geometry(s.main)
        inside = lambda img: img.pixel(geo.x + 100, geo.y + 100)  # noqa: E731
        shot = s.screenshot

    def missing():
        colour = inside(shot())
        return None if colour == e2e.WHITE else f"the client area shows {colour} inside the frame"

    settle("the picture drawn before the box, on the screen while the box is up", missing,
           STEP_WAIT)


@session_case("lost_display")
def case_lost_display(s):
    wayland = on_wayland(s)
    s.note("the display ends")
    e2e.kill_group(s.wm if wayland else s.xvfb)
    try:
        s.demo.wait(timeout=EXIT_WAIT)
    except e2e.subprocess.TimeoutExpired:
        raise Failure(f"the program still runs {EXIT_WAIT:g} s after its display went") from None
    if s.demo.returncode != 1:
        raise Failure(f"the program ended with {e2e.describe_status(s.demo.returncode)}, "
                      f"expected exit code 1")
    said = s.log_text("demo-stderr.txt")
    # Under Wine the X connection is Wine's own: its X11 driver ends the
    # process and says why; the Windows program never learns of it.
    if "korvel:" not in said and not (s.wine and "X connection to" in said):
        raise Failure(f"the program did not say why it ended; its standard error: {said!r}")
    s.note(f"it said: {said.strip()!r}")
    if not wayland and not s.wine:
        s.display = None  # nothing left to take a screenshot of (Wine's stop still needs it)


class WindowsNamedSession(e2e.Session):
    """Under Wine a box's caption, the application's title, is the program's
    name without its .exe."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.box_title = os.path.splitext(self.box_title)[0]


def session_run(backend, build, case, artifacts, timeout):
    wine = backend == "wine"
    exe = ".exe" if wine else ""
    demo = os.path.join(build, "demo", "korvel-demo" + exe)
    if wine and not os.path.exists(demo):
        demo = os.path.join(build, "bin", "korvel-demo.exe")
    options = dict(SESSION_OPTIONS[case])
    # The program's environment: the session passes this process's on.
    os.environ.update(options.pop("environment", {}))
    if "program" in options:
        options["program"] += exe
    if backend == "wayland":
        import wayland  # the Wayland harness beside this file
        session = wayland.WaylandSession
    else:
        session = options.pop("session", WindowsNamedSession if wine else e2e.Session)
    e2e.CASES = {case: SESSION_CASES[case]}
    e2e.CASE_OPTIONS = {case: options}
    e2e.SESSION = session
    programs = os.path.join(build, "tests", "programs")
    ok = e2e.run_case(case, demo, artifacts, timeout, programs, None, wine)
    return 0 if ok else 1


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--backend", choices=BACKENDS)
    parser.add_argument("--build", help="the build folder (build/, build-windows/)")
    parser.add_argument("--keep-artifacts", metavar="DIR")
    parser.add_argument("--timeout", type=int, default=90)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--table", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args(argv)
    if args.table:
        for case in CASES:
            row = [f"{b}: " + ("known fault" if (case, b) in KNOWN_FAULTS else
                               "cannot" if (case, b) in CANNOT else
                               web_run(case) if b == "web" else "runs") +
                   (f" ({web_run(case)})" if b == "web" and (case, b) in KNOWN_FAULTS else "")
                   for b in BACKENDS]
            print(f"{case:22} " + ", ".join(row))
        return 0
    if args.list:
        print("\n".join(CASES))
        return 0
    if not args.backend or args.case not in CASES:
        parser.error(f"need --backend and one of the cases: {', '.join(CASES)}")
    reason = skip_reason(args.case, args.backend)
    if reason:
        print(f"SKIP {args.case} on {args.backend}: {reason}")
        return SKIPPED
    if not args.build:
        parser.error("need --build")
    if args.backend == "wine" and not os.path.isdir(os.environ.get("WINEPREFIX", "")):
        print("contract: the wine backend needs WINEPREFIX (run under tests/wine/session)")
        return 1
    build = os.path.abspath(args.build)
    if args.backend == "web":
        return web_case(build, args.case)
    if args.case in DRAW_MODES:
        return draw_case(args.backend, build, DRAW_MODES[args.case])
    return session_run(args.backend, build, args.case, args.keep_artifacts, args.timeout)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
