#!/usr/bin/env python3
"""korvel-grade as a teacher runs it, from an installation of the build tree, on a
small class (class/): the verdicts, the pictures kept, the report's rows and
files, the limits, and the errors that stop grading.

  test_grade.py BUILD_DIR
"""
import csv
import importlib.machinery
import importlib.util
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

build = Path(sys.argv[1]).resolve()
here = Path(__file__).resolve().parent
klass = here / "class"
failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
        if detail:
            print(detail)


def pixels(path):
    """The RGB(A) pixels of an 8-bit PNG, as rows of bytes (channels per pixel, rows)."""
    data = Path(path).read_bytes()
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    width, height, depth, colour = ihdr[:4]
    assert depth == 8 and colour in (2, 6)
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return bpp, rows


def red_pixels(path):
    bpp, rows = pixels(path)
    return sum(1 for row in rows for i in range(0, len(row), bpp)
               if row[i] > 200 and row[i + 1] < 100 and row[i + 2] < 100)


with tempfile.TemporaryDirectory(prefix="korvel-grade-") as tmp:
    tmp = Path(tmp)
    prefix = tmp / "prefix"
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    grade = prefix / "bin" / "korvel-grade"
    check("korvel-grade is installed beside korvel-compare",
          grade.exists() and (prefix / "bin" / "korvel-compare").exists())

    # Two students' main.cpp: rows of their own.
    for who in ("anna", "ben"):
        (tmp / who).mkdir()
        shutil.copy(klass / ("correct.cpp" if who == "anna" else "wrong_angle.cpp"),
                    tmp / who / "main.cpp")
    expected = {
        # submission: verdict, how the run ended (the renderer's status)
        "correct.cpp": ("same", "ended"),
        "wrong_angle.cpp": ("different", "ended"),
        "crash.cpp": ("crashed", "crashed"),
        "spin.cpp": ("stopped", "wall"),
        "sleeps.cpp": ("same", "ended"),
        "compile_error.cpp": ("compile-error", ""),
        "reads_stdin.cpp": ("same", "ended"),
        "huge_file.cpp": ("stopped", "filesize"),
        "memory_hog.cpp": ("stopped", "memory"),
        "network.cpp": ("same", "ended"),
        "own_timer.cpp": ("stopped", "terminated"),  # korvel-grade's SIGTERM, 5 s late
    }
    submissions = [klass / name for name in expected] + [tmp / "anna" / "main.cpp",
                                                         tmp / "ben" / "main.cpp"]
    # A port on this machine that the network program tries to reach.
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    isolated = subprocess.run(["unshare", "--net", "--map-current-user", "true"],
                              capture_output=True, timeout=30).returncode == 0
    if not isolated:
        expected["network.cpp"] = ("different", "ended")  # reached: the system allows no namespace
    report = tmp / "report"
    start = time.monotonic()
    r = subprocess.run([str(grade), str(klass / "solution.cpp"), str(klass / "input.txt"),
                        *map(str, submissions), "--out", str(report), "--seconds", "3",
                        "--frames", "5", "--jobs", "6", "--memory", "512"],
                       capture_output=True, text=True, timeout=280,
                       env={"PATH": "/usr/bin:/bin", "KORVEL_TEST_PORT": str(port)})
    print(f"     {len(submissions)} submissions graded in {time.monotonic() - start:.1f} s")
    listener.close()
    check("grading ends with 0 when every submission was checked", r.returncode == 0,
          r.stdout + r.stderr)
    summary = {m.group(1): int(m.group(2))
               for m in re.finditer(r"^(\S+)\s+(\d+)\b", r.stdout, re.M)}
    check("one summary line per verdict, with its count",
          summary == {"compile-error": 1, "crashed": 1, "stopped": 4,
                      "different": 2 if isolated else 3, "same": 5 if isolated else 4},
          r.stdout)

    with open(report / "results.csv", newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    check("results.csv has the columns", rows and all(
        c in rows[0] for c in ("submission", "verdict", "differing_pixels", "exit_code", "pump",
                               "seconds")), str(rows[:1]))
    by_name = {row["submission"]: row for row in rows}
    check("one row per submission, the two main.cpp told apart by their folders",
          len(rows) == len(submissions) and "anna/main.cpp" in by_name and
          "ben/main.cpp" in by_name, str(list(by_name)))
    expected["anna/main.cpp"] = ("same", "ended")
    expected["ben/main.cpp"] = ("different", "ended")
    for name, (verdict, end) in expected.items():
        row = by_name.get(name, {})
        check(f"{name}: {verdict}" + (f" ({end})" if end else ""),
              row.get("verdict") == verdict and row.get("end", "") == end, str(row))

    runs = report / "runs"
    for name, row in by_name.items():
        slug = re.sub(r"[^A-Za-z0-9._-]+", "_", name)
        if row["verdict"] != "compile-error":
            check(f"{name}: its picture is kept and compared",
                  (runs / slug / "picture.png").exists() and row["differing_pixels"].isdigit(),
                  str(row))
    # What the failing programs drew before they failed is in their pictures.
    reference_red = red_pixels(runs / "solution" / "picture.png")
    crash_red = red_pixels(runs / "crash.cpp" / "picture.png")
    check("the crashed program's picture holds the strokes drawn before the crash",
          0 < crash_red < reference_red, f"{crash_red} red pixels of {reference_red}")
    for name in ("spin.cpp", "huge_file.cpp", "memory_hog.cpp", "own_timer.cpp"):
        check(f"{name}: the stopped program's picture holds its star",
              red_pixels(runs / name / "picture.png") > reference_red // 2)
    check("the sleeping program took none of its 2.5 s of sleeps",
          float(by_name["sleeps.cpp"]["seconds"]) < 2.5, by_name["sleeps.cpp"]["seconds"])
    check("the crash and the stops say where they happened",
          "SIGSEGV" in by_name["crash.cpp"]["message"] and
          "a loop that never calls the library" in by_name["spin.cpp"]["message"] and
          by_name["crash.cpp"]["exit_code"] == "5", str(by_name["crash.cpp"]))
    check("the huge file stayed within the limit",
          (runs / "huge_file.cpp" / "log.txt").stat().st_size <= 64 << 20)

    page = (report / "index.html").read_text(encoding="utf-8")
    body_rows = re.findall(r"<tr><td>(.*?)</td>.*?</tr>", page, re.S)
    check("index.html: one row per submission", sorted(body_rows) == sorted(by_name),
          str(body_rows))
    refs = re.findall(r'(?:href|src)="([^"]+)"', page)
    check("index.html: every picture it shows is there, by a relative path",
          refs and all(not r.startswith("/") and (report / r).exists() for r in refs),
          str([r for r in refs if not (report / r).exists()]))
    order = [re.search(r'class="v ([a-z-]+)"', row).group(1)
             for row in re.findall(r"<tr><td>.*?</tr>", page, re.S)]
    check("index.html: rows grouped by verdict", order == sorted(order, key=[
        "compile-error", "crashed", "stopped", "different", "same"].index), str(order))
    compile_row = re.search(r"<tr><td>compile_error.cpp</td>.*?</tr>", page, re.S).group(0)
    check("index.html: the compiler's first errors for a compile error",
          "error: expected" in compile_row, compile_row)
    crash_row = re.search(r"<tr><td>crash.cpp</td>.*?</tr>", page, re.S).group(0)
    check("index.html: the renderer's line, the difference and the run's animation",
          "SIGSEGV" in crash_row and "runs/crash.cpp/diff.png" in crash_row and
          "runs/crash.cpp/animation.png" in crash_row, crash_row)
    anim = (runs / "wrong_angle.cpp" / "animation.png").read_bytes()
    check("the animation is an APNG of several frames",
          b"acTL" in anim[:100] and struct.unpack(">I", anim[anim.index(b"acTL") + 4:][:4])[0] > 2)

    # The shared precompiled header is taken only where it is the source's own
    # first lines.
    loader = importlib.machinery.SourceFileLoader("korvel_grade", str(grade))
    found = importlib.util.spec_from_loader("korvel_grade", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    lead_cases = [
        ('#include "mKorvel.h"\nint main() {}\n', '#include "mKorvel.h"\n'),
        ('/* Anna,\n   task 3 */\n#include <iostream>  // for cout\n\n#include "mKorvel.h"\n'
         '#include <cmath>\nusing namespace std;\n#include <vector>\n',
         '#include <iostream>\n#include "mKorvel.h"\n#include <cmath>\n'),
        ('#include <iostream>\nint main() {}\n', None),  # no mKorvel.h among them
        ('#define N 5\n#include "mKorvel.h"\n', None),  # a macro first changes what it means
        ('#include "star.h"\n#include "mKorvel.h"\n', None),  # the student's own header first
        ('/* x */ int y;\n#include "mKorvel.h"\n', None),
    ]
    for number, (text, lead) in enumerate(lead_cases):
        src = tmp / "lead" / str(number) / "main.cpp"
        src.parent.mkdir(parents=True)
        src.write_text(text)
        got = module.leading_includes(src)
        check(f"leading includes, case {number}: {lead!r}", got == lead, repr(got))
    (tmp / "lead" / "0" / "mKorvel.h").write_text("// the student's own copy\n")
    check("no shared header for a source beside an mKorvel.h of its own",
          module.leading_includes(tmp / "lead" / "0" / "main.cpp") is None)

    # Grading cannot start: exit 2, the reason named.
    bad = [
        ("a solution that does not build", [klass / "compile_error.cpp", klass / "input.txt",
                                           klass / "correct.cpp"], "does not build"),
        ("a missing submission", [klass / "solution.cpp", klass / "input.txt",
                                  tmp / "nobody.cpp"], "nobody.cpp: No such file"),
    ]
    for what, files, message in bad:
        r = subprocess.run([str(grade), *map(str, files), "--out", str(tmp / "bad")],
                           capture_output=True, text=True, timeout=120,
                           env={"PATH": "/usr/bin:/bin"})
        check(f"refuses {what}", r.returncode == 2 and message in r.stderr, r.stderr)

print(f"grade: {len(failures)} failed")
sys.exit(1 if failures else 0)
