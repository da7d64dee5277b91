#!/usr/bin/env python3
"""The student's kit as a student uses it, under Wine with nothing but the kit:
unpacked into a folder with a space and an umlaut in its name, korvel-build.cmd
builds students' programs (one in a folder with spaces, one with umlauts in its
path and in the text it prints), each .exe runs and draws the same pixels as the
same source built for Linux; a program with a mistake gets the compiler's
message and no .exe (an older one is removed), and a file that is not there or
not C++ is refused.

    test_kit.py --kit KIT.zip --source SOURCE_DIR --host HOST_BUILD [--artifacts DIR]

HOST_BUILD is a build for this machine with the library built (scripts/build
windows makes build-windows/host). Runs in a Wine session (tests/wine/session):
WINEPREFIX must name the prefix. Pictures are taken on Xvfb with openbox, as the
end-to-end tests take them (tests/e2e/e2e.py).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path, PureWindowsPath

BUILD_WAIT = 240  # one korvel-build.cmd under Wine (the first start of Wine included)
SETTLE = 15.0  # a program's picture to stop changing

STAR = """\
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(300, 200);
  pen->PenDown();
  for (int i = 0; i < 5; ++i) {
    pen->MoveBy(200);
    pen->TurnBy(144);
  }
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
"""

GREETING = """\
// Umlauts in the text the pen writes, in colour, with a filled shape beside it.
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Buntstift* pen = new Buntstift();
  pen->SetColor(12);
  pen->MoveTo(80, 80);
  pen->Print("Grüße aus Köln: Äpfel, Öl, Übung, Maß.");
  pen->MoveTo(80, 140);
  pen->Print("ÄÖÜ äöü ß 3,5 €");
  pen->SetColor(9);
  pen->MoveTo(200, 300);
  pen->PenDown();
  for (int side = 0; side < 6; ++side) {
    pen->MoveBy(90);
    pen->TurnBy(60);
  }
  Maus* mouse = new Maus();
  while (!mouse->DoubleClick()) {
  }
  mouse->Release();
  pen->Release();
  screen->Release();
  return 0;
}
"""

# A missing semicolon in line 6.
MISTAKE = """\
#include "mKorvel.h"

int main() {
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  pen->MoveTo(300, 200)
  pen->Release();
  screen->Release();
  return 0;
}
"""

failures = []


def check(what, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
        if detail:
            print("     " + str(detail).replace("\n", "\n     "), flush=True)
    return ok


def windows_path(path):
    """The path Wine's programs see for a file of this machine (drive Z:)."""
    return str(PureWindowsPath("Z:" + str(path).replace("/", "\\")))


def kit_build(kit, source, typed=None):
    """Runs korvel-build.cmd on source under Wine; returns (exit code, output, seconds).

    With typed, korvel-build.cmd starts without a file, as by a double-click, and
    reads typed as what the student types or drags into its window; it then waits
    for a key at the end, which the end of its input gives."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)  # a console program: no window, no X server needed
    argv = ["wine", "cmd", "/c", "korvel-build.cmd"]
    if typed is None:
        env["KORVEL_BUILD_NOPAUSE"] = "1"
        # As from a console in the kit's folder: "korvel-build.cmd FILE" (Wine
        # quotes the file's path, which has spaces).
        argv.append(windows_path(source))
    else:
        env.pop("KORVEL_BUILD_NOPAUSE", None)
    started = time.monotonic()
    try:
        r = subprocess.run(argv, cwd=kit, env=env, capture_output=True, timeout=BUILD_WAIT,
                           **({"input": typed.encode("cp1252")} if typed is not None
                              else {"stdin": subprocess.DEVNULL}))
    except subprocess.TimeoutExpired:
        return None, f"korvel-build.cmd did not end within {BUILD_WAIT} s", BUILD_WAIT
    # cmd writes the console's code page; the compiler's messages are ASCII.
    out = (r.stdout + r.stderr).decode("cp1252", "replace").replace("\r\n", "\n")
    return r.returncode, out, time.monotonic() - started


def build_for_linux(source, host, src_dir, out):
    """The same program built for this machine against the host build's library."""
    libs = subprocess.run(["pkg-config", "--libs", "sdl2"], capture_output=True, text=True,
                          check=True, timeout=30).stdout.split()
    r = subprocess.run(["c++", "-std=c++20", "-O2", f"-I{src_dir}", f"-I{src_dir}/library",
                        str(source), str(host / "library" / "libkorvel.a"), *libs, "-o", str(out)],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        raise RuntimeError(f"building {source.name} for Linux failed:\n{r.stderr}")


def picture(e2e, program, workdir, wine):
    """The client area of program's main window once its picture stays the same."""
    workdir.mkdir(parents=True, exist_ok=True)
    s = e2e.Session(str(program), str(workdir), program=str(program), wine=wine)
    try:
        s.start()
        geo = s.geometry(s.main)
        last, since = None, time.monotonic()
        deadline = time.monotonic() + SETTLE
        while True:
            shot = s.screenshot().crop(geo.x, geo.y, geo.width, geo.height)
            if last is not None and shot.data == last.data:
                if time.monotonic() - since >= 0.5:
                    return shot
            else:
                last, since = shot, time.monotonic()
            if time.monotonic() > deadline:
                raise e2e.Failure(f"the picture of {program.name} still changes after {SETTLE:g} s")
            time.sleep(0.1)
    finally:
        s.stop()


def differing(a, b):
    if (a.width, a.height) != (b.width, b.height):
        return f"sizes differ: {a.width}x{a.height} and {b.width}x{b.height}"
    n = sum(1 for i in range(0, len(a.data), 3) if a.data[i:i + 3] != b.data[i:i + 3])
    return n


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kit", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--host", required=True, type=Path)
    parser.add_argument("--artifacts", type=Path)
    args = parser.parse_args()
    sys.path.insert(0, str(args.source / "tests" / "e2e"))
    import e2e  # noqa: E402  (the harness of the end-to-end tests)

    if not os.path.isdir(os.environ.get("WINEPREFIX", "")):
        print("test_kit: needs WINEPREFIX (run under tests/wine/session)")
        return 1
    work = Path(tempfile.mkdtemp(prefix="korvel-kit-"))
    try:
        # ---- unpacked as a student does, where a student's folders are named so
        home = work / "Jürgen Schüler"
        with zipfile.ZipFile(args.kit) as z:
            tops = {name.split("/")[0] for name in z.namelist()}
            check("the zip holds one top folder", len(tops) == 1, sorted(tops))
            z.extractall(home / "Downloads")
        kit = home / "Downloads" / tops.pop()
        for part in ("korvel-build.cmd", "LIESMICH.txt", "mingw64/bin/g++.exe",
                     "korvel/include/korvel/mKorvel.h", "korvel/lib/libkorvel.a",
                     "korvel/lib/libSDL2.a", "korvel/lib/cmake/Korvel/KorvelConfig.cmake",
                     "korvel/lib/pkgconfig/korvel.pc", "Beispiele/square_spiral.cpp",
                     "licenses/SOURCES.txt"):
            check(f"the kit has {part}", (kit / part).is_file())
        # The compiler keeps no path of the machine that built it: the kit works
        # unpacked anywhere (here the folder names above).

        # ---- students' programs
        programs = [
            ("a program in a folder with spaces", home / "Meine Programme" / "stern.cpp", STAR),
            ("a program with umlauts in its path and its text",
             home / "Übungen" / "grüße.cpp", GREETING),
        ]
        built = []
        for what, source, text in programs:
            source.parent.mkdir(parents=True, exist_ok=True)
            source.write_text(text, encoding="utf-8")
            code, out, seconds = kit_build(kit, source)
            exe = source.with_suffix(".exe")
            print(f"     korvel-build.cmd {source.name}: {seconds:.1f} s", flush=True)
            if check(f"korvel-build.cmd builds {what}", code == 0 and exe.is_file(),
                     f"exit code {code}:\n{out}"):
                check(f"korvel-build.cmd says where {exe.name} is",
                      windows_path(exe).lower() in out.lower().replace("\n", ""), out)
                built.append((what, source, exe))

        # ---- double-clicked: the file dragged into its window comes in quotes
        second = home / "Meine Programme" / "zweites Programm.cpp"
        second.write_text(STAR, encoding="utf-8")
        code, out, _ = kit_build(kit, None, typed=f'"{windows_path(second)}"\r\n')
        check("double-clicked, korvel-build.cmd builds the file dragged into its window",
              code == 0 and second.with_suffix(".exe").is_file(), f"exit code {code}:\n{out}")
        check("double-clicked, it asks for the file and waits for a key at the end",
              "Drag your .cpp file into this window" in out and out.rstrip().count("\n") >= 1
              and out.rstrip().splitlines()[-1].strip() != "" and
              "Double-click it to run it." in out.rstrip().splitlines()[-2], out)

        # ---- a mistake: the compiler's message, and no .exe (an older one goes)
        bad = home / "Meine Programme" / "fehler.cpp"
        bad.write_text(MISTAKE, encoding="utf-8")
        stale = bad.with_suffix(".exe")
        if built:
            shutil.copy(built[0][2], stale)
        code, out, _ = kit_build(kit, bad)
        check("a program with a mistake is not built", code == 1, f"exit code {code}:\n{out}")
        check("the compiler's message names the file, line and mistake",
              "fehler.cpp:6:" in out and "error: expected ';'" in out, out)
        check("no .exe is left of a program with a mistake", not stale.exists())

        # ---- what korvel-build.cmd refuses
        refused = [
            ("a file that does not exist", home / "nicht da.cpp", "There is no such file"),
            ("a file that is not C++", home / "Meine Programme" / "notiz.txt",
             "not a C++ source file"),
        ]
        (home / "Meine Programme" / "notiz.txt").write_text("Hallo\n")
        for what, path, message in refused:
            code, out, _ = kit_build(kit, path)
            check(f"korvel-build.cmd refuses {what}", code == 1 and message in out,
                  f"exit code {code}:\n{out}")

        # ---- each program draws under Wine what it draws on Linux
        for what, source, exe in built:
            native = work / "linux" / source.stem
            native.parent.mkdir(parents=True, exist_ok=True)
            try:
                build_for_linux(source, args.host, args.source, native)
                linux = picture(e2e, native, work / "shots" / f"{source.stem}-linux", wine=False)
                windows = picture(e2e, exe, work / "shots" / f"{source.stem}-wine", wine=True)
            except (e2e.Failure, RuntimeError, subprocess.SubprocessError) as e:
                check(f"{exe.name} and its Linux build show their pictures", False, e)
                continue
            if os.environ.get("KORVEL_KIT_KEEP_PICTURES") and args.artifacts:
                args.artifacts.mkdir(parents=True, exist_ok=True)
                windows.save_png(args.artifacts / f"{source.stem}-wine-kept.png")
            diff = differing(linux, windows)
            if not check(f"{exe.name} under Wine draws the pixels of its Linux build ({what})",
                         diff == 0, f"{diff} pixels differ"):
                if args.artifacts:
                    args.artifacts.mkdir(parents=True, exist_ok=True)
                    linux.save_png(args.artifacts / f"{source.stem}-linux.png")
                    windows.save_png(args.artifacts / f"{source.stem}-wine.png")
                    print(f"     pictures: {args.artifacts}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"kit: {len(failures)} failed" if failures else "kit: all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
