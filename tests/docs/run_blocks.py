#!/usr/bin/env python3
"""Builds and runs every code block of README.md and docs/*.md, as a reader would.

The project is first installed from the build tree into a temporary prefix. Then,
document by document and in the order they stand, the fenced blocks are handled
by their language and by the HTML comments on the lines right above them:

  <!-- file: NAME -->         the block is written to NAME in the document's folder
  <!-- append: NAME -->       the block is added to the end of NAME there
  <!-- input: A; B; ... -->   input for the program below, one renderer action each
  <!-- run -->               a shell block, run in the document's folder
  <!-- run in the clone -->  a shell block, run in the project's source folder
  <!-- not run: REASON -->   a shell block that is deliberately not run
  <!-- output -->            a text block: what the program above prints

  cpp    a whole program: built with pkg-config's korvel-render (-Wall -Wextra
         -Werror) and run headless under the renderer with its input; it must
         end with exit code 0 by itself (a program still waiting fails), and
         not before its last input (a program that did not wait for it fails)
  cmake  needs a file name; used by the shell blocks that build with it
  sh     run or not run, as its comment says; shell blocks of one document run one
         after the other with the exported variables of the ones before, and a
         HOME of their own (so ~/korvel is a fresh folder); a failing command
         fails the block
  text   (or no language) an output or a listing; written or compared when
         marked

Any other fence, a cpp block without main, or a shell block without a comment
saying whether it runs, fails the test: nothing in the documentation goes
unchecked by accident.

  run_blocks.py --source DIR --build DIR [FILE.md ...]
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

MARK = re.compile(r"^\s*<!--\s*(file|append|input|run in the clone|run|not run|output)\s*:?\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")
PROGRAM_TIMEOUT = 60
BUILD_TIMEOUT = 120
SHELL_TIMEOUT = 300


class Block:
    def __init__(self, doc, line, lang, text, marks):
        self.doc, self.line, self.lang, self.text, self.marks = doc, line, lang, text, marks

    def where(self):
        return f"{self.doc}:{self.line}"


def blocks_of(path, shown):
    lines = path.read_text(encoding="utf-8").splitlines()
    out = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, lang = m.group(1), m.group(2)
        fence_line = i + 1
        marks = {}
        k = i - 1
        while k >= 0 and MARK.match(lines[k]):
            mm = MARK.match(lines[k])
            marks[mm.group(1)] = mm.group(2)
            k -= 1
        body = []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit(f"{shown}:{len(lines)}: a code block is not closed")
        out.append(Block(shown, fence_line, lang, "\n".join(body) + "\n", marks))
        i += 1
    return out


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


class Checker:
    def __init__(self, source, build, tmp):
        self.source, self.build, self.tmp = source, build, tmp
        self.prefix = tmp / "prefix"
        self.failures = []
        self.done = 0
        r = run(["cmake", "--install", str(build), "--prefix", str(self.prefix)], timeout=BUILD_TIMEOUT)
        if r.returncode != 0:
            raise SystemExit("cannot install the build tree:\n" + r.stdout + r.stderr)
        env = dict(os.environ)
        env["PKG_CONFIG_PATH"] = str(self.prefix / "lib" / "pkgconfig")
        r = run(["pkg-config", "--cflags", "--libs", "korvel-render"], env=env)
        if r.returncode != 0:
            raise SystemExit("pkg-config korvel-render:\n" + r.stderr)
        self.flags = shlex.split(r.stdout)

    def fail(self, block, what):
        self.failures.append(f"{block.where()}: {block.lang or 'text'} block: {what}")
        print(f"FAIL {block.where()}: {what}", flush=True)

    def ok(self, block, what):
        self.done += 1
        print(f"ok   {block.where()}: {what}", flush=True)

    def check_document(self, path, shown):
        work = self.tmp / re.sub(r"[^A-Za-z0-9]+", "_", shown)
        home = work / "home"
        home.mkdir(parents=True)
        env_file = work / ".env"
        # A fresh shell: no PKG_CONFIG_PATH of the machine's, a HOME of its own.
        base_env = {k: v for k, v in os.environ.items() if k not in ("PKG_CONFIG_PATH", "HOME")}
        base_env["HOME"] = str(home)
        base_env["KORVEL_BUILD_DIR"] = str(self.build)
        env_file.write_text("")
        last_output = None
        for n, b in enumerate(blocks_of(path, shown)):
            if "file" in b.marks:
                target = work / b.marks["file"]
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_text(b.text, encoding="utf-8")
            if "append" in b.marks:
                target = work / b.marks["append"]
                if not target.exists():
                    self.fail(b, f"appends to {b.marks['append']}, which no block wrote")
                    continue
                with target.open("a", encoding="utf-8") as f:
                    f.write(b.text)
            lang = b.lang.lower()
            if lang in ("cpp", "c++"):
                last_output = self.program(b, work, n)
            elif lang == "cmake":
                if "file" in b.marks:
                    self.ok(b, f"written to {b.marks['file']}")
                elif "append" in b.marks:
                    self.ok(b, f"added to {b.marks['append']}")
                else:
                    self.fail(b, "a CMake block needs <!-- file: NAME --> or <!-- append: NAME --> above it")
            elif lang in ("sh", "bash", "shell", "console"):
                self.shell(b, work, base_env, env_file)
            elif lang in ("", "text"):
                if "output" in b.marks:
                    if last_output is None:
                        self.fail(b, "no output to compare: no program above it, or it failed")
                    elif last_output != b.text:
                        self.fail(b, f"the program printed\n{last_output}instead of\n{b.text}")
                    else:
                        self.ok(b, "output as shown")
                elif "file" in b.marks:
                    self.ok(b, f"written to {b.marks['file']}")
            else:
                self.fail(b, f"unknown language '{b.lang}': the test cannot check it")

    def program(self, b, work, n):
        if not re.search(r"\bint\s+main\s*\(", b.text):
            self.fail(b, "a C++ block must be a whole program (with main)")
            return None
        src = work / b.marks["file"] if "file" in b.marks else work / f"block{n}.cpp"
        if "file" not in b.marks:
            src.write_text(b.text, encoding="utf-8")
        exe = work / f"block{n}"
        r = run(["c++", "-Wall", "-Wextra", "-Werror", "-o", str(exe), str(src)] + self.flags,
                timeout=BUILD_TIMEOUT)
        if r.returncode != 0:
            self.fail(b, "does not build:\n" + r.stdout + r.stderr)
            return None
        script = work / f"block{n}.input"
        actions = [a.strip() for a in b.marks.get("input", "").split(";") if a.strip()]
        script.write_text("".join(a + "\n" for a in actions))
        env = dict(os.environ)
        env.update(KORVEL_RENDER_SCRIPT=str(script), KORVEL_RENDER_OUT=str(work / f"block{n}.png"),
                   KORVEL_RENDER_LIMIT="20000")
        try:
            r = run([str(exe)], env=env, cwd=work, timeout=PROGRAM_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail(b, f"still running after {PROGRAM_TIMEOUT} s")
            return None
        if r.returncode != 0:
            self.fail(b, f"exit code {r.returncode}:\n{r.stdout}{r.stderr}")
            return None
        # A program given input must still be running when the last of it comes:
        # one that ended before did not wait for it.
        if actions:
            last = max(int(a.split()[0]) for a in actions)
            m = re.search(r"render: the program ended at pump (\d+)", r.stderr)
            if m is None or int(m.group(1)) < last:
                self.fail(b, f"ended before its input at pump {last}:\n{r.stderr}")
                return None
        self.ok(b, "built and ran" + (f" with input {'; '.join(actions)}" if actions else ""))
        return r.stdout

    def shell(self, b, work, base_env, env_file):
        if "not run" in b.marks:
            if not b.marks["not run"]:
                self.fail(b, "<!-- not run: --> needs its reason")
            else:
                self.ok(b, "not run: " + b.marks["not run"])
            return
        if "run in the clone" in b.marks:
            cwd = self.source
        elif "run" in b.marks:
            cwd = work
        else:
            self.fail(b, "a shell block needs <!-- run -->, <!-- run in the clone --> or <!-- not run: REASON -->")
            return
        script = (f"set -euo pipefail\nsource {shlex.quote(str(env_file))}\nset -x\n" + b.text +
                  f"set +x\nexport -p > {shlex.quote(str(env_file))}\n")
        try:
            r = run(["bash", "-c", script], env=base_env, cwd=cwd, timeout=SHELL_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail(b, f"still running after {SHELL_TIMEOUT} s")
            return
        if r.returncode != 0:
            self.fail(b, f"exit code {r.returncode}:\n{r.stdout}{r.stderr}")
            return
        self.ok(b, "ran in " + ("the clone" if cwd == self.source else "the document's folder"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, type=Path)
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("docs", nargs="*", type=Path)
    a = ap.parse_args()
    source, build = a.source.resolve(), a.build.resolve()
    docs = a.docs or [source / "README.md"] + sorted((source / "docs").glob("*.md"))
    with tempfile.TemporaryDirectory(prefix="korvel-docs-") as tmp:
        c = Checker(source, build, Path(tmp))
        for d in docs:
            d = d.resolve()
            c.check_document(d, str(d.relative_to(source)))
    print(f"doc blocks: {c.done} checked, {len(c.failures)} failed")
    for f in c.failures:
        print("  " + f.splitlines()[0])
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
