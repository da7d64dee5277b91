#!/usr/bin/env python3
"""What the compiler says to a student's mistakes: each small program below is
compiled against the library's headers, and must fail with its phrase in the
compiler's messages (within the first error's lines where the case says so), or,
for the programs marked as good, compile without a warning.

  check_messages.py --compiler CXX --include DIR [--include DIR ...] [CASE ...]
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
from pathlib import Path

TIMEOUT = 120

# Each program is the body of main; `screen`, `pen` (a Stift) and `coloured` (a
# Buntstift) are there already. FIRST: the phrase must stand before the second
# error, so that it is what the student reads first. GOOD: must compile cleanly.
FIRST, ANY, GOOD = "first", "any", "good"
CASES = [
    ("print_int", "pen->Print(42);", "use WriteNumber for numbers", FIRST),
    ("print_double", "pen->Print(2.5);", "use WriteNumber for numbers", FIRST),
    ("print_bool", "coloured->Print(true);", "use WriteNumber for numbers", FIRST),
    ("print_char", "pen->Print('x');", "Print(std::string(1, c))", FIRST),
    ("write_text_int", "coloured->WriteText(7);", "use WriteNumber for numbers", FIRST),
    ("set_color_on_stift", "pen->SetColor(10);", "colours are Buntstift's", FIRST),
    ("set_color_through_stift_pointer", "Stift* p = coloured; p->SetColor(10);",
     "colours are Buntstift's", FIRST),
    ("fill_pattern_on_stift", "pen->SetFillPattern(1);", "fill patterns are Buntstift's", FIRST),
    ("line_width_on_stift", "pen->SetLineWidth(3);", "line widths are Buntstift's", FIRST),
    ("screen_without_new", "Bildschirm* b = Bildschirm(); b->Release();",
     "Bildschirm* b = new Bildschirm();", FIRST),
    ("screen_on_the_stack", "Bildschirm second; second.Redraw();", "made with new", FIRST),
    ("pen_on_the_stack", "Stift second; second.PenDown();", "ended with Release()", FIRST),
    ("delete_pen", "delete pen;", "ended with Release(), never with delete", FIRST),
    ("delete_coloured_pen", "delete coloured;", "ended with Release(), never with delete", FIRST),
    ("delete_screen", "delete screen;", "ends with Release()", FIRST),
    ("delete_mouse", "Maus* m = new Maus(); delete m;", "ends with Release(), never delete", FIRST),
    ("second_keyboard_buffer", "Tastaturpuffer* keys = new Tastaturpuffer(); keys->ProcessEvents();",
     "the program's one keyboard buffer is KeyBuffer", FIRST),
    ("keyboard_buffer_on_the_stack", "Tastaturpuffer keys; keys.ProcessEvents();",
     "the program's one keyboard buffer is KeyBuffer", FIRST),
    ("delete_keyboard_buffer", "delete KeyBuffer;", "never delete it", FIRST),
    ("copy_keyboard_buffer", "Tastaturpuffer* keys = new Tastaturpuffer(*KeyBuffer); (void)keys;",
     "KeyBuffer is the one keyboard buffer", ANY),
    ("copy_pen", "Stift* twin = new Stift(*pen); twin->Release();", "a pen is not copied", FIRST),
    ("assign_pen", "Stift* other = new Stift(); *other = *pen; other->Release();",
     "a pen is not copied", FIRST),
    ("copy_coloured_pen", "Buntstift* twin = new Buntstift(*coloured); twin->Release();",
     "a pen is not copied", ANY),
    # What students write and must keep compiling, the overloads above beside it.
    ("good_text_and_numbers", r"""
      const char* name = "Name";
      std::string text = "Text";
      pen->Print("Hallo");
      pen->Print(name);
      pen->Print(text);
      pen->Print(std::to_string(42));
      pen->Print(std::string(1, 'x'));
      pen->WriteText(text);
      pen->WriteNumber(42);
      pen->WriteNumber(2.5f);
      coloured->Print(text + "!");""", None, GOOD),
    ("good_colours", r"""
      coloured->SetColor(10);
      coloured->SetFillPattern(1);
      coloured->SetLineWidth(3);
      Stift* any = coloured;
      any->MoveTo(10, 10);
      static_cast<Buntstift*>(any)->SetColor(0x123456);
      Maus* mouse = new Maus();
      mouse->Poll();
      KeyBuffer->Buffer.clear();
      KeyBuffer->ProcessEvents();
      mouse->Release();""", None, GOOD),
    ("good_derived_pen", r"""
      struct Shouting : Buntstift {
        void Print(const std::string& text) override { Stift::Print(text + "!"); }
      };
      Shouting* loud = new Shouting();
      loud->SetColor(10);
      loud->Print("Hallo");
      loud->WriteNumber(3);
      loud->Release();""", None, GOOD),
]

PROGRAM = """#include <string>

#include "mKorvel.h"

int main() {{
  Bildschirm* screen = new Bildschirm();
  Stift* pen = new Stift();
  Buntstift* coloured = new Buntstift();
  {body}
  coloured->Release();
  pen->Release();
  screen->Release();
}}
"""


def check(compiler, includes, name, body, phrase, kind, tmp):
    src = tmp / f"{name}.cpp"
    src.write_text(PROGRAM.format(body=body))
    cmd = [compiler, "-std=c++20", "-Wall", "-Wextra", "-fsyntax-only", "-fno-diagnostics-color"]
    if kind == GOOD:
        cmd.append("-Werror")
    cmd += [f"-I{d}" for d in includes] + [str(src)]
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"the compiler still ran after {TIMEOUT} s"
    said = r.stdout + r.stderr
    if kind == GOOD:
        return None if r.returncode == 0 else "does not compile:\n" + said
    if r.returncode == 0:
        return "compiles, but must not"
    where = said.find(phrase)
    if where < 0:
        return f"the messages lack '{phrase}':\n" + said
    if kind == FIRST:
        errors = [i for i in range(len(said)) if said.startswith("error", i)]
        if len(errors) > 1 and where > errors[1]:
            return f"'{phrase}' comes only after the first error:\n" + said
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--compiler", required=True)
    ap.add_argument("--include", action="append", default=[])
    ap.add_argument("cases", nargs="*")
    a = ap.parse_args()
    chosen = [c for c in CASES if not a.cases or c[0] in a.cases]
    failures = []
    jobs = max(1, min(4, int(os.environ.get("KORVEL_JOBS", os.cpu_count() or 1))))
    with tempfile.TemporaryDirectory(prefix="korvel-messages-") as tmp, \
            concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = [pool.submit(check, a.compiler, a.include, *case, Path(tmp)) for case in chosen]
        for (name, *_), run in zip(chosen, runs):
            problem = run.result()
            print(("FAIL " if problem else "ok   ") + name + (": " + problem if problem else ""),
                  flush=True)
            if problem:
                failures.append(name)
    print(f"{a.compiler}: {len(chosen) - len(failures)} as expected, {len(failures)} not: "
          + " ".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
