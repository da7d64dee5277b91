#!/usr/bin/env python3
"""What a pen drew reaches the screen while the program waits outside the
library: draw_then_wait (a program drawing five discs, then sleeping,
busy-waiting or reading its terminal) under its own Xvfb and openbox; its probe
thread reads the window back from the X server every quarter millisecond.

With --wine the program is a Windows build without the probe, run under Wine in
the prefix that WINEPREFIX names (tests/wine/session makes one), and the watcher
WATCH (tests/wine/disc_watch.cpp, built for this machine) starts it and reads the
screen back instead, from the program's "drawn" line on (24-bit screen, MODE only).

The discs must be on the screen long before the program's 1.5 s wait ends (they
used to appear only after it). The time they took is printed, not asserted to the
millisecond: the toolkit presents within the display frame (17 ms), and
`scripts/bench` prints that figure over many runs; on a loaded machine the
presenting thread may get its processor a few milliseconds late.

The same check runs on X screens of other depths, where the window's pixels are
not the picture's own 0x00RRGGBB: 16 bits (5-6-5), and 30 bits, where the window
gets a 32-bit visual with alpha. (An 8-bit screen gets no window at all: the
program ends with a message, which e2e.py's depth8 case checks.)

On native Wayland (--wayland, the modes only) the program is a client of
weston, which runs on the private Xvfb with its X11 back end (as in wayland.py):
the probe then reads the Xvfb's whole screen, which shows weston's composited
output, repainted at weston's own frame rate.

    draw_then_wait.py --program PATH [--wayland] CASE      CASE: MODE or MODE_depthN,
                                                           MODE: sleep, busy or read
    draw_then_wait.py --wine --watch WATCH --program PROGRAM.exe MODE
    draw_then_wait.py --list
"""
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402  (the harness beside this file)

MODES = ["sleep", "busy", "read", "calls"]
# Screen depth -> the depths the program's window may have there.
WINDOW_DEPTHS = {24: {24}, 16: {16}, 30: {30, 32}}
CASES = MODES + [f"sleep_depth{d}" for d in (16, 30)]
# Far inside the program's wait; the frame itself is 17 ms.
LIMIT_MS = 250


def measure(program, mode, depth=24, on_wayland=False):
    """Runs the program once under its own servers: (first_seen_ms or None,
    what was seen, what went wrong or None). The figure counts as seen only
    with everything of it on the screen, the lines' end pixels included."""
    with tempfile.TemporaryDirectory(prefix="korvel-draw-wait-") as work:
        if on_wayland:
            import wayland  # the Wayland harness beside this file
            s = wayland.WaylandSession(program, work)
        else:
            s = e2e.Session(program, work, depth=depth)
        try:
            s.start_x()
            if on_wayland:
                s.start_weston()
                # The program reaches only weston; its probe reads the X screen.
                argv, env = [program, mode, s.display], s.demo_env()
            else:
                s.start_wm()
                argv, env = [program, mode], s.env(SDL_VIDEODRIVER="x11")
            # "read": the terminal is a pipe that stays open and silent until the
            # program's own 1.5 s are over.
            proc = subprocess.Popen(argv, env=env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
            # As the harness does for the demonstration: a window openbox left
            # unmapped gets it woken (see e2e.Session.nudge_wm_if_unmapped).
            wake = None
            if not on_wayland:
                wake = threading.Timer(e2e.NUDGE_AFTER, s.nudge_wm_if_unmapped,
                                       [e2e.MAIN_TITLE])
                wake.daemon = True
                wake.start()
            try:
                if mode == "read":
                    try:
                        proc.wait(timeout=1.6)  # stdin stays open meanwhile
                    except subprocess.TimeoutExpired:
                        pass
                out, err = proc.communicate(timeout=30)  # closes stdin
            except subprocess.TimeoutExpired:
                stacks = e2e.thread_stacks(proc.pid)
                proc.kill()
                out, err = proc.communicate()
                return None, "", f"the program did not end\n{err}\nits threads:\n{stacks}"
            finally:
                if wake:
                    wake.cancel()
                    wake.join()
        finally:
            s.stop()
    lines = (out or "").splitlines()
    window = next((ln for ln in lines if ln.startswith("window ")), "")
    line = next((ln for ln in lines if ln.startswith("probe ")), "")
    seen_text = (f"screen depth={depth} {window}\n" if not on_wayland else "on weston\n") + \
        (line or f"no probe line; exit {proc.returncode}; stderr:\n{err}")
    got = window.split("depth=")[1].split()[0] if "depth=" in window else None
    if not on_wayland and (got is None or int(got) not in WINDOW_DEPTHS[depth]):
        return None, seen_text, (
            f"on a {depth}-bit screen the window should be "
            f"{' or '.join(map(str, sorted(WINDOW_DEPTHS[depth])))} bits deep, "
            f"the probe saw {got or 'no window'}")
    seen = line.split("first_seen_ms=")[-1] if "first_seen_ms=" in line else "never"
    if proc.returncode != 0:
        return None, seen_text, f"the program ended with exit code {proc.returncode}"
    return (None if seen == "never" else float(seen)), seen_text, None


def run(program, mode, depth, on_wayland):
    ms, seen, problem = measure(program, mode, depth, on_wayland)
    print(seen)
    if problem:
        print(f"FAIL: {problem}")
        return 1
    if ms is None or ms > LIMIT_MS:
        print(f"FAIL: the picture was not on the screen {LIMIT_MS} ms after drawing, "
              f"while the program waited ({mode}, "
              f"{'on Wayland' if on_wayland else f'{depth}-bit screen'})")
        return 1
    print("PASS")
    return 0


def measure_wine(program, watch, mode):
    """The same under Wine, with the watcher reading the screen: (first_seen_ms
    or None, what was seen, what went wrong or None)."""
    with tempfile.TemporaryDirectory(prefix="korvel-draw-wait-") as work:
        s = e2e.Session(program, work, wine=True)
        try:
            s.start_x()
            s.start_wm()
            # Wine's desktop process must start on this display (see e2e.py).
            s.wine_stop_all()
            try:
                proc = subprocess.run([watch, mode, "60", "wine", program, mode], env=s.env(),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=90)
            except subprocess.TimeoutExpired:
                return None, "", "the watcher did not end"
        finally:
            s.stop()
    lines = proc.stdout.splitlines()
    seen = next((ln for ln in lines if "first_seen_ms=" in ln), "")
    exit_line = next((ln for ln in lines if ln.startswith("watch exit=")), "")
    seen_text = (seen or f"no watch line; watcher exit {proc.returncode}") + "\n" + \
        ("\n".join(ln for ln in lines if ln.startswith("watch late_seen_ms=")) or exit_line)
    if proc.returncode != 0 or exit_line != "watch exit=0":
        return None, seen_text, f"the watcher or the program failed\n{proc.stderr[-4000:]}"
    value = seen.split("first_seen_ms=")[-1].split()[0] if seen else "never"
    return (None if value == "never" else float(value)), seen_text, None


def run_wine(program, watch, mode):
    ms, seen, problem = measure_wine(program, watch, mode)
    print(seen)
    if problem is None and ms is not None and ms <= LIMIT_MS:
        print("PASS")
        return 0
    print(f"FAIL: {problem or f'the picture was not on the screen {LIMIT_MS} ms after drawing'}"
          f" ({mode}, Wine)")
    return 1


def main(argv):
    if "--list" in argv:
        print("\n".join(CASES))
        return 0
    program = argv[argv.index("--program") + 1]
    case = argv[-1]
    if "--wine" in argv:
        if case not in MODES:
            print(f"unknown mode {case!r}; the modes under Wine: {', '.join(MODES)}")
            return 2
        if not os.path.isdir(os.environ.get("WINEPREFIX", "")):
            print("draw_then_wait: --wine needs WINEPREFIX (run under tests/wine/session)")
            return 1
        return run_wine(program, argv[argv.index("--watch") + 1], case)
    if case not in CASES:
        print(f"unknown case {case!r}; the cases: {', '.join(CASES)}")
        return 2
    mode, _, depth = case.partition("_depth")
    on_wayland = "--wayland" in argv
    if on_wayland and depth:
        print("on Wayland weston decides the output's layout: no _depthN cases")
        return 2
    return run(program, mode, int(depth or 24), on_wayland)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
