"""The servers and programs of an end-to-end case: a private X server (Xvfb,
which picks a free display itself through -displayfd, so that cases and whole
test runs on one machine never share one), the openbox window manager on it,
weston on it for the Wayland cases, and the program under test (natively or
under Wine), each in a process group of its own that dies with the harness.

Session starts them, drives the program with real input (xdotool, wmctrl),
takes screenshots (checks.Image) and stops everything again. Every wait is
bounded (the limits are in checks.py).
Python standard library only.
"""

import ctypes
import os
import re
import resource
import select
import shlex
import shutil
import signal
import subprocess
import sys
import time

from checks import (BOX_TITLE, CALL_WAIT, EXIT_WAIT, MAIN_TITLE, NUDGE_AFTER, POLL, SCREEN_H,
                    SCREEN_W, START_WAIT, STEP_WAIT, Failure, Geometry, Image, Window,
                    check_maximised, check_white_corners, wait_until)


# weston's socket in the session's private runtime directory.
WESTON_SOCKET = "korvel-wayland"
# Without the panel the whole output is the work area; without animations a
# window shows the moment it is mapped.
WESTON_INI = """\
[core]
idle-time=0

[shell]
panel-position=none
locking=false
background-color=0xff204060
animation=none
startup-animation=none
close-animation=none
focus-animation=none

[input-method]
path=
"""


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


# ---------------------------------------------------------------------------
# one X session with the demo
# ---------------------------------------------------------------------------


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

    def start_weston(self, width, height):
        """Starts weston on this X server: an output of width x height in an X
        window (self.main), its socket in a private runtime directory
        (self.runtime), XWayland started at its first X client. Run start_x
        first; weston takes the window manager's place (self.wm)."""
        self.runtime = os.path.join(self.workdir, "runtime")
        os.mkdir(self.runtime, 0o700)
        ini = os.path.join(self.workdir, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        self.wm = spawn(
            ["weston", "--backend=x11-backend.so", f"--socket={WESTON_SOCKET}", f"--width={width}",
             f"--height={height}", f"--config={ini}", "--use-pixman", "--xwayland"],
            env=self.env(XDG_RUNTIME_DIR=self.runtime),
            out=self._log("weston.log"), err=subprocess.STDOUT,
        )

        def ready():
            if self.wm.poll() is not None:
                raise Failure(f"weston ended ({describe_status(self.wm.returncode)}):\n"
                              f"{self.log_text('weston.log')}")
            if not os.path.exists(os.path.join(self.runtime, WESTON_SOCKET)):
                return None
            out = self.x(["xwininfo", "-root", "-children"], check=False).stdout
            m = re.search(r"^\s*(0x[0-9a-f]+) \"Weston Compositor", out, re.M)
            return Window(m.group(1), self.wm.pid, "weston") if m else None

        self.main = wait_until("weston's window and socket", ready, START_WAIT)
        self.note(f"weston on {self.main}")

    def wayland_env(self, **extra):
        """The environment of a native Wayland client of start_weston's weston:
        SDL's Wayland driver, and no DISPLAY (the program must not reach the X
        server at all)."""
        env = self.env(SDL_VIDEODRIVER="wayland", WAYLAND_DISPLAY=WESTON_SOCKET,
                       XDG_RUNTIME_DIR=self.runtime, **extra)
        env.pop("DISPLAY")
        return env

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


def sanitized(path):
    """Whether the executable is a build with the address sanitizer, which needs
    terabytes of address space and so cannot run under a memory limit."""
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()
