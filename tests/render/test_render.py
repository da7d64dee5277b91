#!/usr/bin/env python3
"""The headless renderer and korvel-compare as a teacher uses them, on the
project's own examples (build/tools/render_*) and two fixtures
(build/tests/render/render_ends, render_sleeps): scripts that are wrong are
refused with the line named, every way a program can end keeps its picture and
says so, sleeps take no time, runs are repeatable, and input reaches the program.

  test_render.py BUILD_DIR
"""
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

build = Path(sys.argv[1]).resolve()
tools = build / "tools"
fixtures = build / "tests" / "render"
compare = tools / "korvel-compare"
failures = []
WORK = None


def program_path(program):
    fixture = fixtures / f"render_{program}"
    return fixture if fixture.exists() else tools / f"render_{program}"


def render(program, script, out, limit=None, args=(), env=None, timeout=60, wrap=(), cwd=None):
    work = Path(tempfile.gettempdir()) if WORK is None else WORK
    (work / "input.txt").write_text(script, encoding="utf-8")
    full = {"KORVEL_RENDER_SCRIPT": str(work / "input.txt")}
    if out is not None:
        full["KORVEL_RENDER_OUT"] = str(out)
    if limit is not None:
        full["KORVEL_RENDER_LIMIT"] = str(limit)
    full.update(env or {})
    return subprocess.run([*wrap, str(program_path(program)), *args], env=full, cwd=cwd,
                          capture_output=True, text=True, errors="replace", timeout=timeout)


def run_compare(*args):
    return subprocess.run([str(compare), *map(str, args)], capture_output=True, text=True, errors="replace",
                          timeout=30)


def same(a, b):
    return run_compare(a, b).returncode == 0


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
        if detail:
            print(detail)


def tiny_png(path, rgb):
    """A 1x1 RGB PNG of the colour (r, g, b)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                           chunk(b"IDAT", zlib.compress(b"\0" + bytes(rgb))) + chunk(b"IEND", b""))


with tempfile.TemporaryDirectory(prefix="korvel-render-") as tmp:
    tmp = Path(tmp)
    WORK = tmp
    # Scripts the renderer refuses: exit code 2 and the line named.
    bad = [
        ("an unknown action", "100 doubleclick 5 5\n200 wiggle 3 4\n", "input.txt:2: unknown action wiggle"),
        ("a line without a pump", "click 3 4\n", "input.txt:1: expected"),
        ("an unknown key", "# keys\n100 key NoSuchKey\n", "input.txt:2: unknown key NoSuchKey"),
        ("a missing coordinate", "300 doubleclick 20\n", "input.txt:1: doubleclick needs X and Y"),
        ("a coordinate that is no number", "300 move 20 x\n", "input.txt:1: Y is not a whole number: x"),
        ("a word too many", "300 click 1 2 3\n", "input.txt:1: click takes X and Y only"),
        ("pumps out of order", "200 key a\n\n100 key b\n",
         "input.txt:3: pump 100 comes before pump 200 of line 1"),
        ("pump 0", "0 key a\n", "input.txt:1: pumps count from 1"),
        ("a character outside Windows-1252", "100 text Stra\u00dfe \u6f22\n",
         "input.txt:1: cannot type"),
        ("a key outside Windows-1252", "100 key \u0141\n", "input.txt:1: key \u0141 cannot be typed"),
        ("text that is not UTF-8", None, "input.txt:1: cannot type"),
        ("text without text", "100 text\n", "input.txt:1: text without anything to type"),
        ("quit with an argument", "100 quit now\n", "input.txt:1: quit takes nothing"),
    ]
    for what, script, message in bad:
        if script is None:
            (tmp / "raw.txt").write_bytes(b"100 text Gr\xfc\xdfe\n")
            r = subprocess.run([str(program_path("typing"))], capture_output=True, text=True, errors="replace",
                               timeout=60, env={"KORVEL_RENDER_SCRIPT": str(tmp / "raw.txt"),
                                                "KORVEL_RENDER_OUT": str(tmp / "bad.png")})
            message = message.replace("input.txt", "raw.txt")
        else:
            r = render("typing", script, tmp / "bad.png")
        check(f"refuses {what}", r.returncode == 2 and message in r.stderr, r.stderr)
    r = render("typing", "100 key a\n", None)
    check("refuses to run without KORVEL_RENDER_OUT",
          r.returncode == 2 and "KORVEL_RENDER_OUT is not set" in r.stderr, r.stderr)
    r = render("typing", "100 key a\r\n200 doubleclick 5 5\r\n", tmp / "crlf.png")
    check("takes a script written on Windows (CRLF)", r.returncode == 0, r.stderr)

    # A program waiting for a double-click that never comes: stopped, picture saved.
    out = tmp / "stopped.png"
    r = render("typing", "100 text Hallo\n", out, limit=2000)
    check("stops a program still running after the limit", r.returncode == 3 and out.exists()
          and "still runs at pump 2100" in r.stderr, r.stderr)

    # Every end keeps the picture drawn so far (the square of render_ends), says
    # what happened at which pump, and has its own exit code and status line.
    reference = tmp / "ends-none.png"
    r = render("ends", "", reference, args=["none"])
    check("the fixture draws and ends", r.returncode == 0 and reference.exists(), r.stderr)
    ends = [
        # argument, exit code, status kind, words of the line on standard error
        ("null", 5, "crashed", "crashed: invalid memory access (SIGSEGV) at pump"),
        ("divide", 5, "crashed", "(SIGFPE) at pump"),
        ("recurse", 5, "crashed", "(SIGSEGV) at pump"),
        ("abort", 6, "aborted", "aborted (abort() or a failed assert) (SIGABRT) at pump"),
        ("throw", 7, "exception", "uncaught exception: kaputt at pump"),
        ("throw-int", 7, "exception", "uncaught exception: the int 42 at pump"),
        ("memory", 11, "memory", "out of memory (std::bad_alloc uncaught) at pump"),
        ("term", 8, "terminated", "terminated (SIGTERM) at pump"),
        ("alarm", 8, "terminated", "ended by an alarm clock of its own (SIGALRM) at pump"),
        ("cpu", 9, "cpu", "the CPU time limit (SIGXCPU) at pump"),
        ("fsize", 10, "filesize", "the file size limit (a file grew too large) (SIGXFSZ) at pump"),
        ("exit5", 5, "ended", "the program ended at pump"),
        ("return7", 7, "ended", "the program ended at pump"),
    ]
    for how, code, kind, words in ends:
        out, status = tmp / f"ends-{how}.png", tmp / f"ends-{how}.status"
        r = render("ends", "", out, args=[how], env={"KORVEL_RENDER_STATUS": str(status)})
        head = status.read_text().split("\n")[0].split() if status.exists() else []
        check(f"{how}: exit code {code}, the line, the status and the picture drawn so far",
              r.returncode == code and words in r.stderr and head[:1] == [kind] and
              out.exists() and same(out, reference) and not Path(str(out) + ".part").exists(),
              f"rc {r.returncode}, status {head}\n{r.stderr}")

    # The picture written at a signal (its own compressor) has the pixels the
    # ordinary save (libpng) has, on a picture of many colours, and is small.
    colours, crashed = tmp / "colours.png", tmp / "colours-crash.png"
    render("ends", "", colours, args=["colours"])
    r = render("ends", "", crashed, args=["colours-crash"])
    check("a picture of many colours saved at a crash has every pixel of the ordinary save",
          r.returncode == 5 and same(crashed, colours) and not same(colours, reference), r.stderr)
    print(f"     saved at the crash: {crashed.stat().st_size} bytes, "
          f"by libpng: {colours.stat().st_size} bytes")
    check("the picture saved at a crash is compressed",
          crashed.stat().st_size < 10 * colours.stat().st_size)

    # A relative picture name holds when the program changes its folder.
    for how, code in [("chdir", 0), ("chdir-null", 5)]:
        out = tmp / f"relative-{how}.png"
        r = render("ends", "", out.name, args=[how], cwd=tmp,
                   env={"KORVEL_RENDER_STATUS": f"{how}.status"})
        check(f"{how}: the picture and status land where they were named, not in the new folder",
              r.returncode == code and same(out, reference) and (tmp / f"{how}.status").exists(),
              r.stderr)

    # A loop that never calls the library: stopped at the wall-clock limit.
    out = tmp / "spin.png"
    r = render("ends", "", out, args=["spin"], env={"KORVEL_RENDER_SECONDS": "2"})
    check("a loop outside the library is stopped at the wall-clock limit, picture kept",
          r.returncode == 4 and "still running after 2.0 s of wall-clock time" in r.stderr and
          "(a loop that never calls the library?)" in r.stderr and same(out, reference), r.stderr)
    # ... and when timeout ends it first.
    out = tmp / "timeout.png"
    r = render("ends", "", out, args=["spin"], env={"KORVEL_RENDER_SECONDS": "0"},
               wrap=["timeout", "-k", "20", "2"])
    check("a time-out's SIGTERM keeps the picture", r.returncode == 124 and
          "terminated (SIGTERM)" in r.stderr and same(out, reference), r.stderr)
    r = render("ends", "", tmp / "x.png", args=["none"], env={"KORVEL_RENDER_SECONDS": "soon"})
    check("refuses a wall-clock limit that is no number",
          r.returncode == 2 and "KORVEL_RENDER_SECONDS" in r.stderr, r.stderr)

    # A program sleeping 2.7 s of its own time takes none of it, and its clocks
    # (steady_clock, GetTickCount) move on as far (it checks them itself); its
    # waits with a time limit after that take their 0.3 s, not the time slept too.
    start = time.monotonic()
    r = render("sleeps", "", tmp / "sleeps.png")
    took = time.monotonic() - start
    print(f"     the sleeping program ran {took:.2f} s for 2.7 s of sleeps and 0.3 s of waits")
    check("sleeps run on virtual time, waits with a time limit on real time",
          r.returncode == 0 and took < 2.7, r.stderr)
    r2 = render("sleeps", "", tmp / "sleeps2.png")
    check("a sleeping program's picture is the same at every run",
          r2.returncode == 0 and same(tmp / "sleeps.png", tmp / "sleeps2.png"), r2.stderr)

    # The same input gives the same picture; other input another one.
    script = "100 text Gr\u00fc\u00dfe\n150 key Return\n200 key a\n300 doubleclick 5 5\n"
    a, b, c = tmp / "a.png", tmp / "b.png", tmp / "c.png"
    r1 = render("typing", script, a)
    r2 = render("typing", script, b)
    r3 = render("typing", script.replace("key a", "key b"), c)
    check("a run ends at the double-click, with the box answered",
          r1.returncode == 0 and 'box "render_typing": Beenden' in r1.stderr, r1.stderr)
    s = run_compare(a, b)
    check("two runs of one script give the same picture", s.returncode == 0 and
          s.stdout.strip() == "same", s.stdout + s.stderr)
    diff = run_compare(a, c, tmp / "diff.png")
    check("another key gives another picture, and a difference picture",
          diff.returncode == 1 and "pixels differ" in diff.stdout and (tmp / "diff.png").exists(),
          diff.stdout + diff.stderr)

    # Characters off ASCII, typed as a key or as text, arrive as typed.
    typed = {}
    for name, line in [("key-ae", "key \u00e4"), ("text-ae", "text \u00e4"), ("text-a", "text a"),
                       ("key-euro", "key \u20ac"), ("text-euro", "text \u20ac")]:
        typed[name] = tmp / f"{name}.png"
        r = render("typing", f"100 {line}\n300 doubleclick 5 5\n", typed[name])
        check(f"types {line}", r.returncode == 0, r.stderr)
    check("key \u00e4 types what text \u00e4 types, and not an a",
          same(typed["key-ae"], typed["text-ae"]) and not same(typed["key-ae"], typed["text-a"]))
    check("key \u20ac types what text \u20ac types",
          same(typed["key-euro"], typed["text-euro"]) and
          not same(typed["key-euro"], typed["key-ae"]))

    # Clicks: the button stays down long enough for a program that watches LeftDown.
    clicks = "100 click 300 200\n200 click 500 200\n300 click 400 400\n600 doubleclick 400 100\n"
    d, e = tmp / "d.png", tmp / "e.png"
    render("click_draw", clicks, d)
    render("click_draw", "600 doubleclick 400 100\n", e)
    r = run_compare(d, e)
    check("clicks reach a program that watches LeftDown", r.returncode == 1, r.stdout)

    # Frames every N pumps, only when the picture changed, named by their pump.
    frames_out = tmp / "frames" / "spiral.png"
    frames_out.parent.mkdir()
    r = render("square_spiral", "300 doubleclick 5 5\n", frames_out,
               env={"KORVEL_RENDER_FRAMES": "20"})
    frames = sorted(frames_out.parent.glob("spiral.*.png"))
    pumps = [int(f.name.split(".")[1]) for f in frames]
    check("frames every 20 pumps while the picture changes",
          r.returncode == 0 and len(frames) >= 3 and all(p % 20 == 0 for p in pumps) and
          all(not same(x, y) for x, y in zip(frames, frames[1:])),
          f"{[f.name for f in frames]}\n{r.stderr}")

    # quit saves and ends at once; a picture that cannot be written is an error.
    q = tmp / "q.png"
    r = render("square_spiral", "50 quit\n", q)
    check("quit saves the picture and ends with 0", r.returncode == 0 and q.exists(), r.stderr)
    r = render("square_spiral", "50 quit\n", tmp / "no-such-dir" / "x.png")
    check("an unwritable picture fails with 2", r.returncode == 2 and "cannot write" in r.stderr,
          r.stderr)

    # korvel-compare's own errors name the file; colours as the library writes them.
    r = run_compare(a, tmp / "missing.png")
    check("korvel-compare: a missing picture fails with 2, named", r.returncode == 2 and
          f"{tmp / 'missing.png'}: No such file or directory" in r.stderr, r.stdout + r.stderr)
    (tmp / "text.png").write_text("not a picture at all\n")
    r = run_compare(tmp / "text.png", a)
    check("korvel-compare: a file that is no PNG fails with 2, named",
          r.returncode == 2 and f"{tmp / 'text.png'}: not a PNG file" in r.stderr, r.stderr)
    r = run_compare(a)
    check("korvel-compare: usage, with the exit codes",
          r.returncode == 2 and "usage" in r.stderr and "2: error" in r.stderr, r.stderr)
    tiny_png(tmp / "red.png", (255, 0, 0))
    tiny_png(tmp / "blue.png", (0, 0, 255))
    r = run_compare(tmp / "red.png", tmp / "blue.png")
    check("korvel-compare prints colours as 0x00BBGGRR", r.returncode == 1 and
          "0x000000FF here, 0x00FF0000 there" in r.stdout, r.stdout)
    r = run_compare(a, c, tmp / "no-such-dir" / "diff.png")
    check("korvel-compare: a difference picture it cannot write fails with 2, named",
          r.returncode == 2 and f"{tmp / 'no-such-dir' / 'diff.png'}:" in r.stderr, r.stderr)
    stale = tmp / "stale-diff.png"
    run_compare(a, c, stale)
    r = run_compare(a, b, stale)
    check("korvel-compare: an old difference picture goes when the pictures are the same",
          r.returncode == 0 and not stale.exists(), r.stdout + r.stderr)

print(f"render: {len(failures)} failed")
sys.exit(1 if failures else 0)
