#!/usr/bin/env python3
"""The headless renderer and korvel-compare as a teacher uses them, on the
project's own examples (build/tools/render_*): scripts that are wrong are refused
with the line named, a program that never ends is stopped with its picture saved,
runs are repeatable, and input reaches the program.

  test_render.py BUILD_DIR
"""
import subprocess
import sys
import tempfile
from pathlib import Path

build = Path(sys.argv[1]).resolve()
tools = build / "tools"
compare = tools / "korvel-compare"
failures = []
WORK = None


def render(program, script, out, limit=None):
    work = Path(tempfile.gettempdir()) if WORK is None else WORK
    (work / "input.txt").write_text(script)
    env = {"KORVEL_RENDER_SCRIPT": str(work / "input.txt"), "KORVEL_RENDER_OUT": str(out)}
    if limit is not None:
        env["KORVEL_RENDER_LIMIT"] = str(limit)
    return subprocess.run([str(tools / f"render_{program}")], env=env, capture_output=True,
                          text=True, timeout=60)


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
        if detail:
            print(detail)


with tempfile.TemporaryDirectory(prefix="korvel-render-") as tmp:
    tmp = Path(tmp)
    WORK = tmp
    # Scripts the renderer refuses: exit code 2 and the line named.
    bad = [
        ("an unknown action", "100 doubleclick 5 5\n200 wiggle 3 4\n", "input.txt:2: unknown action wiggle"),
        ("a line without a pump", "click 3 4\n", "input.txt:1: expected"),
        ("an unknown key", "# keys\n100 key NoSuchKey\n", "line 2: unknown key NoSuchKey"),
    ]
    for what, script, message in bad:
        r = render("typing", script, tmp / "bad.png")
        check(f"refuses {what}", r.returncode == 2 and message in r.stderr, r.stderr)

    # A program waiting for a double-click that never comes: stopped, picture saved.
    out = tmp / "stopped.png"
    r = render("typing", "100 text Hallo\n", out, limit=2000)
    check("stops a program still running after the limit", r.returncode == 3 and out.exists()
          and "still runs at pump 2100" in r.stderr, r.stderr)

    # The same input gives the same picture; other input another one.
    script = "100 text Gr\u00fc\u00dfe\n150 key Return\n200 key a\n300 doubleclick 5 5\n"
    a, b, c = tmp / "a.png", tmp / "b.png", tmp / "c.png"
    r1 = render("typing", script, a)
    r2 = render("typing", script, b)
    r3 = render("typing", script.replace("key a", "key b"), c)
    check("a run ends at the double-click, with the box answered",
          r1.returncode == 0 and 'box "render_typing": Beenden' in r1.stderr, r1.stderr)
    same = subprocess.run([str(compare), str(a), str(b)], capture_output=True, text=True, timeout=30)
    check("two runs of one script give the same picture", same.returncode == 0 and
          same.stdout.strip() == "same", same.stdout + same.stderr)
    diff = subprocess.run([str(compare), str(a), str(c), str(tmp / "diff.png")], capture_output=True,
                          text=True, timeout=30)
    check("another key gives another picture, and a difference picture",
          diff.returncode == 1 and "pixels differ" in diff.stdout and (tmp / "diff.png").exists(),
          diff.stdout + diff.stderr)

    # Clicks: the button stays down long enough for a program that watches LeftDown.
    clicks = "100 click 300 200\n200 click 500 200\n300 click 400 400\n600 doubleclick 400 100\n"
    d, e = tmp / "d.png", tmp / "e.png"
    render("click_draw", clicks, d)
    render("click_draw", "600 doubleclick 400 100\n", e)
    r = subprocess.run([str(compare), str(d), str(e)], capture_output=True, text=True, timeout=30)
    check("clicks reach a program that watches LeftDown", r.returncode == 1, r.stdout)

    # quit saves and ends at once; a picture that cannot be written is an error.
    q = tmp / "q.png"
    r = render("square_spiral", "50 quit\n", q)
    check("quit saves the picture and ends with 0", r.returncode == 0 and q.exists(), r.stderr)
    r = render("square_spiral", "50 quit\n", tmp / "no-such-dir" / "x.png")
    check("an unwritable picture fails with 2", r.returncode == 2 and "cannot write" in r.stderr,
          r.stderr)

    # korvel-compare's own errors.
    r = subprocess.run([str(compare), str(a), str(tmp / "missing.png")], capture_output=True,
                       text=True, timeout=30)
    check("korvel-compare: a missing picture fails with 2", r.returncode == 2, r.stdout + r.stderr)
    r = subprocess.run([str(compare), str(a)], capture_output=True, text=True, timeout=30)
    check("korvel-compare: usage", r.returncode == 2 and "usage" in r.stderr, r.stderr)

print(f"render: {len(failures)} failed")
sys.exit(1 if failures else 0)
