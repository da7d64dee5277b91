#!/usr/bin/env python3
"""Idle CPU and input latency on an X display that the caller provides
(scripts/bench starts Xvfb and openbox; scripts/bench-windows runs the Windows
build under Wine the same way):

  - the demonstration's CPU share over 10 s of its real run;
  - the CPU share of each idle wait loop over the library's queries, 5 s each;
  - input latency, median and p90 over N key presses and N clicks sent with
    xdotool (each held 50 ms): from just before xdotool starts to the moment the
    receiver sees the input, for the library's query loops and for a plain Xlib
    receiver (the floor: xdotool's own start-up is in both), and for a loop that
    draws between its queries (where only the pump's clock decides when the
    server is asked). Each of the library's receivers runs beside the floor, the
    two taking the presses in turn, and the difference of their figures is
    printed too ("latency[korvel-xlib,key]").

    input_bench.py --build DIR [--wine WINDOWS_DIR] [--presses N]
                   [--demo-seconds S] [--loop-seconds S]

With --wine the library's programs are the Windows build's, run with `wine` (in
the Wine prefix of the caller's environment: tests/wine/session); the floors are
then a plain Win32 receiver under the same Wine and the native Xlib receiver.
The CPU shares then also name the Wine server's share over the same time (it
does the message queue's work for the program).

With --wayland RUNTIME_DIR/SOCKET only the input latency is measured, on native
Wayland: DISPLAY is then the X server that weston (its X11 back end) runs on;
xdotool sends the input there, weston passes it on to its focused client, the
library's query loops (SDL's Wayland driver) or a plain Wayland client (the
floor, on the client library alone).

Prints one line per figure: "<name> <value> <unit>".
"""
import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import time

def cpu_seconds(pid):
    """CPU time of all the process's threads so far, in nanosecond resolution."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that just ended
    return total / 1e9


def wineserver_pid():
    """The Wine server of this environment's prefix, or None."""
    prefix = os.environ.get("WINEPREFIX", "").encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().strip().startswith("wineserver"):
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if b"WINEPREFIX=" + prefix in f.read().split(b"\0"):
                    return int(pid)
        except OSError:
            pass
    return None


def x(*argv, timeout=10):
    return subprocess.run(list(argv), capture_output=True, text=True, timeout=timeout)


class Receiver:
    def __init__(self, argv, title, clock=time.CLOCK_MONOTONIC):
        self.clock = clock  # the clock whose nanoseconds the receiver prints
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL)
        self.buf = b""
        first = self.line(20.0)
        if first != "ready":
            raise RuntimeError(f"{' '.join(argv)} did not start: {first!r}")
        self.window = None
        deadline = time.monotonic() + 20
        while self.window is None and time.monotonic() < deadline:
            found = x("xdotool", "search", "--sync", "--onlyvisible", "--name", title).stdout.split()
            self.window = found[0] if found else None
        if self.window is None:
            raise RuntimeError(f"no window {title!r}")
        self.focus(0.3)

    def focus(self, settle):
        """Makes the window the target of keys and clicks (activated, raised,
        the pointer on it) and lets the focus and crossing events pass."""
        x("xdotool", "windowactivate", "--sync", self.window)
        x("xdotool", "mousemove", "--window", self.window, "200", "200")
        time.sleep(settle)
        self.drain()

    def line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                part = os.read(self.proc.stdout.fileno(), 4096)
                if not part:
                    return None
                self.buf += part
        text, self.buf = self.buf.split(b"\n", 1)
        return text.decode().rstrip("\r")  # a Windows program writes CRLF

    def drain(self):
        while self.line(0.05) is not None:
            pass

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def press(receiver, kind):
    """One key press or click, held 50 ms: its latency in ms, or None if the
    receiver did not see it."""
    down, up = (["keydown", "a"], ["keyup", "a"]) if kind == "key" else \
        (["mousedown", "1"], ["mouseup", "1"])
    start = time.clock_gettime_ns(receiver.clock)
    x("xdotool", *down)
    line = receiver.line(2.0)
    time.sleep(0.05)
    x("xdotool", *up)
    time.sleep(0.03)
    receiver.drain()
    if line and line.startswith(kind + " "):
        return (int(line.split()[1]) - start) / 1e6
    return None


def latencies(receiver, kind, presses):
    return [v for v in (press(receiver, kind) for _ in range(presses)) if v is not None]


def paired_latencies(receivers, kind, presses):
    """The latencies of receivers that run side by side, press by press in
    turn, so that each of them meets the machine as it is at that moment: how
    long xdotool takes to start varies by milliseconds over seconds on a
    shared machine, more than the differences measured here."""
    out = [[] for _ in receivers]
    for _ in range(presses):
        for r, values in zip(receivers, out):
            r.focus(0.1)
            value = press(r, kind)
            if value is not None:
                values.append(value)
    return out


def p90(values):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(0.9 * (len(s) - 1))))]


def print_latency(name, kind, values):
    """One line of the table: the median and p90 of a receiver's latencies."""
    if not values:
        print(f"latency[{name},{kind}] none_seen")
        return
    print(f"latency[{name},{kind}] median {statistics.median(values):.2f} ms "
          f"p90 {p90(values):.2f} ms n {len(values)}")


def print_difference(name, floor, kind, values, floor_values):
    """How much later than the floor beside it a receiver saw the input."""
    if values and floor_values:
        dm = statistics.median(values) - statistics.median(floor_values)
        dp = p90(values) - p90(floor_values)
        print(f"latency[{name}-{floor},{kind}] median {dm:+.2f} ms p90 {dp:+.2f} ms")


def shares(pids, seconds):
    """CPU share of each process in `pids` (None: not measured) over `seconds`."""
    before = [cpu_seconds(p) if p else 0 for p in pids]
    t0 = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - t0
    return [100.0 * (cpu_seconds(p) - b) / wall if p else None for p, b in zip(pids, before)]


def share_text(values):
    text = f"{values[0]:.2f}"
    if len(values) > 1 and values[1] is not None:
        text += f" wineserver {values[1]:.2f}"
    return text


def cpu_share(argv, title, seconds, server):
    r = Receiver(argv, title)
    try:
        return shares([r.proc.pid, server], seconds)
    finally:
        r.stop()


def demo_share(demo, seconds, server):
    proc = subprocess.Popen(demo, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if x("xdotool", "search", "--onlyvisible", "--name", "Korvel").stdout.strip():
                break
            time.sleep(0.05)
        time.sleep(0.5)  # past the start-up
        return shares([proc.pid, server], seconds)
    finally:
        proc.kill()
        proc.wait()


class WaylandReceiver(Receiver):
    """A receiver that is a client of the weston at `socket` (a path); input goes
    to weston's X window, which weston passes on to its focused client."""

    def __init__(self, argv, socket):
        self.clock = time.CLOCK_MONOTONIC  # both receivers print its nanoseconds
        env = dict(os.environ)
        env.pop("DISPLAY", None)  # the program must reach weston alone
        env.update(SDL_VIDEODRIVER="wayland", XDG_RUNTIME_DIR=os.path.dirname(socket),
                   WAYLAND_DISPLAY=os.path.basename(socket))
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL, env=env)
        self.buf = b""
        if self.line(20.0) != "ready":
            raise RuntimeError(f"{argv[0]} did not start on {socket}")
        found = re.search(r'^\s*(0x[0-9a-f]+) "Weston Compositor',
                          x("xwininfo", "-root", "-children").stdout, re.M)
        if not found:
            raise RuntimeError("no weston window on the X server")
        self.window = found.group(1)
        # The client is maximised: the middle of weston's output is on it, and
        # the X pointer there makes weston's window the keyboard's target.
        geometry = x("xdotool", "getwindowgeometry", "--shell", self.window).stdout
        size = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        self.width = int(size.get("WIDTH", 800))
        self.centre = (self.width // 2, int(size.get("HEIGHT", 600)) // 2)
        self.point_at_centre()
        time.sleep(0.3)
        self.drain()

    def point_at_centre(self, dx=0):
        """Puts weston's pointer at the middle of its output (dx to the right).
        weston's X11 back end moves its own pointer by the X pointer's motion
        from where that entered its window, and its pointer drifts off from the
        X pointer's over many moves: the X pointer leaves weston's window (the X
        screen is wider) and enters it anew where weston's pointer is to be,
        which also tells a new surface that the pointer is on it."""
        cx, cy = self.centre
        x("xdotool", "mousemove", "--window", self.window, str(self.width + 16), str(cy))
        x("xdotool", "mousemove", "--window", self.window, str(cx + dx), str(cy))
        time.sleep(0.1)

    def reach_with_clicks(self):
        """Clicks until one is seen (or gives up after a few), the pointer put
        anew before each: weston's pointer may have drifted meanwhile, or the
        window been maximised only after it was shown."""
        for attempt in range(5):
            self.point_at_centre(40 * attempt)
            # Held as the measured clicks are: a loop over Maus::Poll sees the
            # button's state, not the click.
            x("xdotool", "mousedown", "1")
            time.sleep(0.05)
            x("xdotool", "mouseup", "1")
            seen = self.line(0.5)
            time.sleep(0.3)  # past the double-click time
            self.drain()
            if seen is not None:
                return
        print("note: no warm-up click reached the window", file=sys.stderr)


def wayland_latency(a, socket):
    """Key and click latency on native Wayland, the library's query loops beside
    a plain Wayland client."""
    korvel = os.path.join(a.build, "bench", "korvel-input-receiver")
    plain = os.path.join(a.build, "bench", "korvel-wayland-receiver")
    for name, argv in (("wayland-client", [plain]), ("korvel-wayland", [korvel, "keys"]),
                       ("korvel-wayland", [korvel, "clicks"])):
        kinds = ("key", "click") if argv == [plain] else \
            (("key",) if argv[-1] == "keys" else ("click",))
        r = WaylandReceiver(argv, socket)
        try:
            for kind in kinds:
                if kind == "click":
                    r.reach_with_clicks()
                print_latency(name, kind, latencies(r, kind, a.presses))
        finally:
            r.stop()
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine")
    ap.add_argument("--presses", type=int, default=50)
    ap.add_argument("--demo-seconds", type=float, default=10)
    ap.add_argument("--loop-seconds", type=float, default=5)
    ap.add_argument("--wayland", metavar="SOCKET", help="weston's socket: latency on Wayland")
    a = ap.parse_args()
    if a.wayland:
        return wayland_latency(a, a.wayland)
    xlib = os.path.join(a.build, "bench", "korvel-xlib-receiver")
    title = "Korvel Version 2.3.2"
    if a.wine:
        run, exe, tree = ["wine"], ".exe", a.wine
        server = wineserver_pid()
        if server is None:
            # A persistent server, so that it can be measured across programs.
            subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            server = wineserver_pid()
    else:
        run, exe, tree, server = [], "", a.build, None
    korvel = run + [os.path.join(tree, "bench", "korvel-input-receiver" + exe)]
    demo = run + [os.path.join(tree, "demo", "korvel-demo" + exe)]
    floors = [("xlib", [xlib], "xlib receiver")]
    if a.wine:
        floors.insert(0, ("win32", run + [os.path.join(tree, "bench", "korvel-win32-receiver.exe")],
                          "win32 receiver"))

    print(f"demo_cpu {share_text(demo_share(demo, a.demo_seconds, server))} "
          f"%_of_a_core_over_{a.demo_seconds:g}_s")
    for mode, what in (("dblclick", "while(!mouse->DoubleClick())"),
                       ("idle-poll", "Maus::Poll_loop"),
                       ("idle-keys", "KeyBuffer->ProcessEvents_loop")):
        share = share_text(cpu_share(korvel + [mode], title, a.loop_seconds, server))
        print(f"idle_loop_cpu[{what}] {share} %_of_a_core_over_{a.loop_seconds:g}_s")
    # Each of the library's receivers runs beside the floors, press by press
    # in turn; the floors are started anew for each.
    groups = [("korvel", korvel + ["keys"], ("key",)),
              ("korvel", korvel + ["clicks"], ("click",)),
              ("korvel-drawing", korvel + ["drawing"], ("key", "click"))]
    for name, argv, kinds in groups:
        members = floors + [(name, argv, title)]
        receivers = []
        try:
            for _, member_argv, win in members:
                # Wine's performance counter is the host's raw monotonic clock.
                clock = time.CLOCK_MONOTONIC_RAW if member_argv[0] == "wine" else \
                    time.CLOCK_MONOTONIC
                receivers.append(Receiver(member_argv, win, clock))
            for kind in kinds:
                results = paired_latencies(receivers, kind, a.presses)
                for (member, _, _), values in zip(members, results):
                    print_latency(member, kind, values)
                for (floor, _, _), values in zip(floors, results):
                    print_difference(name, floor, kind, results[-1], values)
        finally:
            for r in receivers:
                r.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
