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
"""

import argparse
import ctypes
import os
import re
import resource
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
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

REQUIRED_TOOLS = ["Xvfb", "openbox", "xdotool", "wmctrl", "xwininfo", "xprop", "import"]


class Failure(Exception):
    """A check failed or a wait ran out."""


# ---------------------------------------------------------------------------
# processes
# ---------------------------------------------------------------------------

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_harness():
    # Runs in the child before exec: if the harness itself is killed (for
    # example by ctest's timeout), the kernel kills the child too, so no X
    # server or demo outlives a run.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def spawn(argv, env, out, err, cwd=None, pass_fds=(), address_space=None):
    """Starts argv in its own process group (so it can be killed whole).

    address_space: a limit in bytes on the child's virtual memory (RLIMIT_AS).
    """

    def before_exec():
        _die_with_harness()
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    return subprocess.Popen(
        argv,
        env=env,
        cwd=cwd,
        stdin=subprocess.DEVNULL,
        stdout=out,
        stderr=err,
        pass_fds=pass_fds,
        start_new_session=True,
        preexec_fn=before_exec,
    )


def kill_group(proc, grace=2.0):
    """Ends proc's process group: SIGTERM, then SIGKILL after grace seconds."""
    if proc is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=wait)
            # The leader is gone; take down anything else left in its group.
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            return
        except subprocess.TimeoutExpired:
            continue


def thread_stacks(pid, limit=20):
    """Every thread's call stack of a running process, read with gdb, for the
    report of a program that hangs; a line saying why where that is impossible."""
    if shutil.which("gdb") is None:
        return "unavailable: gdb is not installed"
    try:
        result = subprocess.run(
            ["gdb", "-q", "-batch", "-nx", "-p", str(pid), "-ex", "set pagination off",
             "-ex", "thread apply all bt 40"],
            env=dict(os.environ, DEBUGINFOD_URLS=""),  # no downloads of symbols
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return f"unavailable: gdb did not finish within {limit} s"
    # Only the threads and their frames: gdb's notes on symbols are noise here.
    lines = [ln for ln in result.stdout.splitlines() if ln.startswith(("Thread ", "#"))]
    if not lines:
        return f"unavailable: gdb could not read the process ({result.stderr.strip()[-300:]})"
    return "\n".join(lines)


def describe_status(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            return f"killed by {signal.Signals(-code).name}"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit code {code}"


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


# ---------------------------------------------------------------------------
# one X session with the demo
# ---------------------------------------------------------------------------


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


class Session:
    def __init__(self, demo, workdir, depth=24, program=None, wait_window=True,
                 memory_limit_mb=None, rename=None, wine=False):
        self.wine = wine  # a Windows program, run under Wine
        # The program to run: the demo, or one of the test programs; with rename a
        # copy of it of that name in the work directory.
        self.demo_path = program or demo
        if rename:
            copy = os.path.join(workdir, rename)
            shutil.copy2(self.demo_path, copy)
            self.demo_path = copy
        self.depth = depth  # of the X server's screen
        # Message boxes carry the executable's name.
        self.box_title = os.path.basename(self.demo_path) if program or rename else BOX_TITLE
        self.wait_window = wait_window  # whether start() waits for the main window
        # Of the program's address space; none for a sanitizer build, which
        # reserves terabytes of it.
        self.memory_limit_mb = None if sanitized(self.demo_path) else memory_limit_mb
        self.workdir = workdir
        self.xvfb = self.wm = self.demo = None
        self.display = None
        self.main = None
        self._logs = {}
        self._started = time.monotonic()
        self.steps = []  # what the case did and saw, for the failure report
        self.last_shot = None  # the client area a check looked at last, for the report

    def note(self, text):
        self.steps.append(f"{time.monotonic() - self._started:7.2f} s  {text}")

    # -- starting and stopping ------------------------------------------------

    def _log(self, name):
        f = open(os.path.join(self.workdir, name), "wb")
        self._logs[name] = f
        return f

    def log_text(self, name, limit=6000):
        path = os.path.join(self.workdir, name)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            return ""
        text = data.decode("utf-8", "replace")
        return text if len(text) <= limit else "...\n" + text[-limit:]

    def env(self, **extra):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def start(self):
        self.start_x()
        self.start_wm()
        self.start_demo(self.wait_window)

    def start_x(self):
        # With -displayfd and no display number Xvfb takes the first free
        # display and writes its number to the pipe once it accepts
        # connections. -noreset: without it the server may reset once right
        # after start-up and drop the first client connecting then.
        read_end, write_end = os.pipe()
        try:
            self.xvfb = spawn(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x{self.depth}"],
                env=dict(os.environ), out=subprocess.DEVNULL, err=self._log("xvfb.log"),
                pass_fds=(write_end,),
            )
        finally:
            os.close(write_end)
        text = b""
        deadline = time.monotonic() + START_WAIT
        try:
            while not text.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("Xvfb did not report a display in time")
                ready, _, _ = select.select([read_end], [], [], left)
                if ready:
                    part = os.read(read_end, 64)
                    if not part:
                        raise Failure(f"Xvfb ended ({describe_status(self.xvfb.poll())}) "
                                      f"without a display:\n{self.log_text('xvfb.log')}")
                    text += part
        finally:
            os.close(read_end)
        self.display = ":" + text.decode().strip()
        self.note(f"Xvfb on {self.display}")

    def start_wm(self):
        # A private configuration directory: openbox then uses the system's
        # default configuration, never a developer's own.
        config = os.path.join(self.workdir, "config")
        os.makedirs(config, exist_ok=True)
        # The program starts only once openbox has run its start-up command,
        # which it does after its own start-up, just before its event loop.
        # Announcing itself on the root window comes earlier: a window mapped
        # in between can have its map request read into openbox's own queue
        # then, where its event loop (which waits only for the X connection)
        # does not look until some later event arrives; with nothing else
        # happening on the display the window is never mapped and SDL, which
        # waits for the map, hangs (openbox 3.6.1).
        ready = os.path.join(self.workdir, "openbox-ready")
        if os.path.exists(ready):
            os.unlink(ready)
        self.wm = spawn(
            ["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(ready)}"],
            env=self.env(XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(self.workdir, "cache")),
            out=self._log("openbox.log"), err=subprocess.STDOUT,
        )

        def wm_ready():
            if self.wm.poll() is not None:
                raise Failure(f"openbox ended ({describe_status(self.wm.returncode)}):\n"
                              f"{self.log_text('openbox.log')}")
            return os.path.exists(ready)

        wait_until("openbox to manage the screen", wm_ready, START_WAIT)
        self.note("openbox started")

    def wine_stop_all(self):
        # Ends every Wine process of the prefix, its desktop process too: that
        # one holds the X connection of the display it started on (or none), and
        # Windows programs started later open their windows through it.
        try:
            subprocess.run(["wineserver", "-k"], env=self.env(), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=CALL_WAIT)
        except subprocess.TimeoutExpired:
            pass

    def start_demo(self, wait_window=True):
        if self.wine:
            self.wine_stop_all()
        # Under Wine, SDL's Windows driver is the only one there is.
        self.demo = spawn(
            ["wine", self.demo_path] if self.wine else [self.demo_path],
            env=self.env() if self.wine else self.env(SDL_VIDEODRIVER="x11"),
            cwd=self.workdir,
            out=self._log("demo-stdout.txt"), err=self._log("demo-stderr.txt"),
            address_space=self.memory_limit_mb and self.memory_limit_mb << 20,
        )
        if not wait_window:
            return

        started = time.monotonic()
        nudged = False

        def main_window():
            nonlocal nudged
            if self.demo.poll() is not None:
                raise Failure(f"the demo ended before showing its window "
                              f"({describe_status(self.demo.returncode)})")
            found = self.windows(MAIN_TITLE)
            if found:
                return found[0]
            if not nudged and time.monotonic() - started > NUDGE_AFTER:
                nudged = True
                self.nudge_wm_if_unmapped(MAIN_TITLE)
            return None

        try:
            self.main = wait_until(f"the main window {MAIN_TITLE!r}", main_window, START_WAIT)
        except Failure as e:
            raise Failure(f"{e}; windows: {self.windows()}") from None
        self.note(f"main window {self.main}")
        if self.wine:
            # Wine hands keyboard focus to a new window only once it has taken
            # in the window manager's answers; keys pressed before are lost. A
            # person sees the window maximised and its picture before typing.
            check_maximised(self, self.main)
            check_white_corners(self, self.main)
            self.note("main window maximised and drawn")

    def nudge_wm_if_unmapped(self, title):
        """Wakes openbox when a window titled title waits unmapped for it.

        openbox 3.6.1 moves X events into a queue of its own when it asks for
        a timestamp outside its event handler, but its main loop wakes only
        for events still in Xlib's queue: a map request moved there waits for
        the next event, and SDL's show waits for the map without a limit. A
        property change on the root window is such an event; it maps nothing
        by itself, so a program that never asked for its map still fails.
        """
        tree = self.x(["xwininfo", "-root", "-children"], check=False).stdout
        for wid in re.findall(rf'^\s+(0x[0-9a-f]+) "{re.escape(title)}"', tree, re.M):
            info = self.x(["xwininfo", "-id", wid], check=False).stdout
            if "Map State: IsUnMapped" in info:
                self.x(["xprop", "-root", "-f", "_KORVEL_E2E_WAKE", "32c",
                        "-set", "_KORVEL_E2E_WAKE", "1"], check=False)
                text = f"{wid} {title!r} still unmapped: openbox woken by a root property change"
                self.note(text)
                print(f"note: {text}", file=sys.stderr, flush=True)
                return

    def stop(self):
        kill_group(self.demo)
        if self.wine:
            self.wine_stop_all()
            # Wine's background processes again, as the session started them:
            # without a display and on no program's output pipe.
            env = self.env()
            env.pop("DISPLAY", None)
            try:
                subprocess.run(["wine", "wineboot"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=60)
                subprocess.run(["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=CALL_WAIT)
            except subprocess.TimeoutExpired:
                pass
        for proc in (self.wm, self.xvfb):
            kill_group(proc)
        for f in self._logs.values():
            f.close()

    # -- X tools --------------------------------------------------------------

    def x(self, argv, check=True, timeout=CALL_WAIT, binary=False):
        """Runs an X client on this session's display."""
        try:
            result = subprocess.run(
                argv, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                timeout=timeout, text=not binary,
            )
        except subprocess.TimeoutExpired:
            raise Failure(f"{' '.join(argv)} did not finish within {timeout:g} s") from None
        if check and result.returncode != 0:
            stderr = result.stderr if not binary else result.stderr.decode("utf-8", "replace")
            raise Failure(f"{' '.join(argv)} failed ({result.returncode}): {stderr.strip()}")
        return result

    def windows(self, title=None):
        """The managed top-level windows (optionally only those with title)."""
        result = self.x(["wmctrl", "-lp"], check=False)
        found = []
        for line in result.stdout.splitlines():
            # id, desktop, pid, host, then the title (which may hold spaces or be empty)
            parts = line.split(None, 4)
            if len(parts) < 4:
                continue
            win = Window(parts[0], int(parts[2]), parts[4] if len(parts) > 4 else "")
            if title is None or win.title == title:
                found.append(win)
        return found

    def boxes(self):
        return self.windows(self.box_title)

    def geometry(self, win):
        out = self.x(["xwininfo", "-id", win.id]).stdout

        def field(name):
            m = re.search(rf"^\s*{re.escape(name)}:\s*(-?\d+)", out, re.M)
            if not m:
                raise Failure(f"xwininfo gave no {name!r} for {win}")
            return int(m.group(1))

        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def wm_state(self, win):
        out = self.x(["xprop", "-id", win.id, "_NET_WM_STATE"]).stdout
        return set(re.findall(r"_NET_WM_STATE_\w+", out))

    def screenshot(self, path=None):
        """The whole screen as an Image; also saved as PNG when path is given."""
        blob = self.x(["import", "-window", "root", "-depth", "8", "ppm:-"], binary=True).stdout
        image = Image.from_ppm(blob)
        if path:
            image.save_png(path)
        return image

    # -- input ------------------------------------------------------------------

    def activate(self, win):
        # Through the window manager, as a click on the window would.
        self.x(["xdotool", "windowactivate", "--sync", win.id], timeout=STEP_WAIT)

    def key(self, win, keysym):
        """Focuses win and presses keysym on the (virtual) keyboard."""
        self.note(f"key {keysym} in {win}")
        self.activate(win)
        self.x(["xdotool", "key", "--clearmodifiers", keysym])

    def double_click(self, win, x, y, button):
        """Double-clicks button at (x, y) of win's client area."""
        self.note(f"double-click button {button} at ({x}, {y}) in {win}")
        self.x(["xdotool", "mousemove", "--window", win.id, str(x), str(y),
                "click", "--repeat", "2", "--delay", "80", str(button)])

    def close(self, win):
        """Asks the window manager to close win (its title-bar close button)."""
        self.note(f"close {win}")
        self.x(["wmctrl", "-ic", win.id])

    # -- checks -------------------------------------------------------------------

    def wait_box(self):
        def box():
            if self.demo.poll() is not None:
                raise Failure(f"the demo ended ({describe_status(self.demo.returncode)}) "
                              f"instead of showing a message box")
            found = self.boxes()
            return found[0] if found else None

        found = wait_until(f"a message box {self.box_title!r}", box, STEP_WAIT)
        self.note(f"message box {found}")
        return found

    def expect_exit(self, code, timeout=EXIT_WAIT, forbid_boxes=False, except_ids=()):
        """Waits for the demo to end and checks its exit code.

        With forbid_boxes, a message box (other than the ids in except_ids)
        seen while waiting is a failure.
        """
        deadline = time.monotonic() + timeout
        while self.demo.poll() is None:
            if forbid_boxes:
                self.forbid_boxes(except_ids)
            if time.monotonic() >= deadline:
                raise Failure(f"the demo did not end within {timeout:g} s; windows: {self.windows()}")
            time.sleep(POLL)
        if self.demo.returncode != code:
            raise Failure(f"the demo ended with {describe_status(self.demo.returncode)}, expected {code}")

    def expect_running(self, duration, forbid_boxes=True):
        """Checks that the demo keeps running (and shows no box) for duration seconds."""
        deadline = time.monotonic() + duration
        while time.monotonic() < deadline:
            if self.demo.poll() is not None:
                raise Failure(f"the demo ended ({describe_status(self.demo.returncode)}) "
                              f"but should still be running")
            if forbid_boxes:
                self.forbid_boxes()
            time.sleep(POLL)

    def forbid_boxes(self, except_ids=()):
        unexpected = [b for b in self.boxes() if b.id not in except_ids]
        if unexpected:
            raise Failure(f"an unexpected message box appeared: {unexpected}")


# The session each case gets; a harness for another display server puts its own
# subclass here.
SESSION = Session


def near(actual, expected, tolerance=POSITION_TOLERANCE):
    return all(abs(a - e) <= tolerance for a, e in zip(actual, expected))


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


def sanitized(path):
    """Whether the executable is a build with the address sanitizer, which needs
    terabytes of address space and so cannot run under a memory limit."""
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure(f"no VmRSS for pid {pid}")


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


@case("penfirst", program="korvel-prog-pen-first", wait_window=False)
def case_penfirst(s):
    # The refusal of a pen made before the screen: a box captioned "Fehler" with
    # its icon and its text, above no main window; confirming it ends the program.
    s.box_title = "Fehler"
    box = s.wait_box()

    def unreadable():
        face, ink, where = box_face(s, box)
        if any(abs(c - f) > FACE_TOLERANCE for c, f in zip(face, BOX_FACE)):
            return f"the box ({where}) shows mostly {face}, not its face"
        if ink < 300:
            return f"the box ({where}) shows {ink} text pixels: its text is missing"
        icon = s.screenshot().crop(where.x, where.y, where.width, where.height).positions(ICON_RED)
        if len(icon) < 200:
            return f"the box ({where}) shows {len(icon)} pixels of the error icon's red"
        return None

    settle("the error box with its icon and text", unreadable, STEP_WAIT)
    if s.windows(MAIN_TITLE):
        raise Failure("a main window opened, though the program made no screen")
    s.key(box, "Return")
    s.expect_exit(0)


# -- screens of other depths ------------------------------------------------------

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
            options["program"] = os.path.join(programs, options["program"])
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
