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
    server is asked).

    input_bench.py --build DIR [--wine WINDOWS_DIR] [--presses N]
                   [--demo-seconds S] [--loop-seconds S]

With --wine the library's programs are the Windows build's, run with `wine` (in
the Wine prefix of the caller's environment: tests/wine/session); the floors are
then a plain Win32 receiver under the same Wine and the native Xlib receiver.
The CPU shares then also name the Wine server's share over the same time (it
does the message queue's work for the program).

Prints one line per figure: "<name> <value> <unit>".
"""
import argparse
import os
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
        x("xdotool", "windowactivate", "--sync", self.window)
        x("xdotool", "mousemove", "--window", self.window, "200", "200")
        time.sleep(0.3)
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


def latencies(receiver, kind, presses):
    down, up = (["keydown", "a"], ["keyup", "a"]) if kind == "key" else \
        (["mousedown", "1"], ["mouseup", "1"])
    out = []
    for _ in range(presses):
        start = time.clock_gettime_ns(receiver.clock)
        x("xdotool", *down)
        line = receiver.line(2.0)
        time.sleep(0.05)
        x("xdotool", *up)
        if line and line.startswith(kind + " "):
            out.append((int(line.split()[1]) - start) / 1e6)
        time.sleep(0.03)
        receiver.drain()
    return out


def p90(values):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(0.9 * (len(s) - 1))))]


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--wine")
    ap.add_argument("--presses", type=int, default=50)
    ap.add_argument("--demo-seconds", type=float, default=10)
    ap.add_argument("--loop-seconds", type=float, default=5)
    a = ap.parse_args()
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
    runs = [(name, argv, win, ("key", "click")) for name, argv, win in floors]
    runs += [("korvel", korvel + ["keys"], title, ("key",)),
             ("korvel", korvel + ["clicks"], title, ("click",)),
             ("korvel-drawing", korvel + ["drawing"], title, ("key", "click"))]
    for name, argv, win, kinds in runs:
        # Wine's performance counter is the host's raw monotonic clock.
        clock = time.CLOCK_MONOTONIC_RAW if argv[0] == "wine" else time.CLOCK_MONOTONIC
        r = Receiver(argv, win, clock)
        try:
            for kind in kinds:
                v = latencies(r, kind, a.presses)
                if not v:
                    print(f"latency[{name},{kind}] none_seen")
                    continue
                print(f"latency[{name},{kind}] median {statistics.median(v):.2f} ms "
                      f"p90 {p90(v):.2f} ms n {len(v)}")
        finally:
            r.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
