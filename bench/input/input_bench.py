#!/usr/bin/env python3
"""Idle CPU and input latency on an X display that the caller provides
(scripts/bench starts Xvfb and openbox):

  - the demonstration's CPU share over 10 s of its real run;
  - the CPU share of each idle wait loop over the library's queries, 5 s each;
  - input latency, median and p90 over N key presses and N clicks sent with
    xdotool (each held 50 ms): from just before xdotool starts to the moment the
    receiver sees the input, for the library's query loops and for a plain Xlib
    receiver (the floor: xdotool's own start-up is in both).

    input_bench.py --build DIR [--presses N] [--demo-seconds S] [--loop-seconds S]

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


def x(*argv, timeout=10):
    return subprocess.run(list(argv), capture_output=True, text=True, timeout=timeout)


class Receiver:
    def __init__(self, argv, title):
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     stdin=subprocess.DEVNULL)
        self.buf = b""
        if self.line(20.0) != "ready":
            raise RuntimeError(f"{argv[0]} did not start")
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
        return text.decode()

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
        start = time.monotonic_ns()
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


def cpu_share(argv, title, seconds):
    r = Receiver(argv, title)
    try:
        before, t0 = cpu_seconds(r.proc.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(r.proc.pid) - before, time.monotonic() - t0
    finally:
        r.stop()
    return 100.0 * used / wall


def demo_share(demo, seconds):
    proc = subprocess.Popen([demo], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if x("xdotool", "search", "--onlyvisible", "--name", "Korvel").stdout.strip():
                break
            time.sleep(0.05)
        time.sleep(0.5)  # past the start-up
        before, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(proc.pid) - before, time.monotonic() - t0
    finally:
        proc.kill()
        proc.wait()
    return 100.0 * used / wall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--presses", type=int, default=50)
    ap.add_argument("--demo-seconds", type=float, default=10)
    ap.add_argument("--loop-seconds", type=float, default=5)
    a = ap.parse_args()
    korvel = os.path.join(a.build, "bench", "korvel-input-receiver")
    xlib = os.path.join(a.build, "bench", "korvel-xlib-receiver")
    demo = os.path.join(a.build, "demo", "korvel-demo")
    title = "Korvel Version 2.3.2"

    print(f"demo_cpu {demo_share(demo, a.demo_seconds):.2f} %_of_a_core_over_{a.demo_seconds:g}_s")
    for mode, what in (("dblclick", "while(!mouse->DoubleClick())"),
                       ("idle-poll", "Maus::Poll_loop"),
                       ("idle-keys", "KeyBuffer->ProcessEvents_loop")):
        share = cpu_share([korvel, mode], title, a.loop_seconds)
        print(f"idle_loop_cpu[{what}] {share:.2f} %_of_a_core_over_{a.loop_seconds:g}_s")
    for name, argv, win in (("xlib", [xlib], "xlib receiver"),
                            ("korvel", [korvel, "keys"], title),
                            ("korvel", [korvel, "clicks"], title)):
        kinds = ("key", "click") if name == "xlib" else (("key",) if argv[-1] == "keys" else ("click",))
        r = Receiver(argv, win)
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
