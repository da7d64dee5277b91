#!/usr/bin/env python3
"""Checks that a package carries the notice of every part it holds.

The parts come from the build, not from a list: each program of the package is
linked once more with the build's own link command (ninja -t commands), with a
link map (GNU ld) or the linker's trace (wasm-ld), and every input the linker
took is traced to where it came from: this build (Korvel; the glyph table is
drawn from DejaVu Sans), a library built from a Debian source package into a
prefix (PREFIX/SOURCES), emscripten's cache, or the Debian package that owns the
file (dpkg). Static archives and objects the package holds are traced the same
way. Every part must have its licence text in the package's notices, under the
source package it came from, with that version; a shared library loaded at run
time is listed, not required. Needs a build made with the Ninja generator (exits
with 77, a skip, for another).

  check_notices.py --build DIR --package KIND PACKAGE... [options]

  --package install           cmake --install DIR into a temporary prefix
  --package zip:FILE          the zip FILE, unpacked
  --package pages:DIR         the web pages in DIR/demo and DIR/examples (the
                              build's own) and the files beside them
  --program PATH=OUTPUT       the package's PATH is (made from) the build's OUTPUT
                              (absolute, or relative to the build folder)
  --notices PATH              the package's notices: a folder with SOURCES.txt,
                              relative to the package's root
  --page-notices NAME         every .html page has NAME beside it, naming it
  --part GLOB=SOURCE:VERSION  the package's files matching GLOB are (built from)
                              the Debian source package SOURCE at VERSION: for
                              files that are no output of this build, such as a
                              toolchain a package carries along
  --deps PREFIX               a prefix of libraries built from Debian sources
  --em-cache DIR              emscripten's cache of its system libraries
  --font FILE                 the font the glyph table is rendered from
  --source DIR, --version V   this project's sources and version
"""

import argparse
import concurrent.futures
import fnmatch
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import zipfile

# Parts of a source package that a notice must name: (source package pattern,
# input file name pattern, part, text the notice must contain).
SUBPARTS = [
    (r"^mingw-w64$", r"^lib(win)?pthread", "winpthreads", "winpthreads"),
    (r"^mingw-w64$", r"", "mingw-w64 CRT and import libraries", "mingw-w64"),
    (r"^gcc", r"^libstdc\+\+", "libstdc++", "GCC RUNTIME LIBRARY EXCEPTION"),
    (r"^gcc", r"^(libgcc|crt)", "libgcc", "GCC RUNTIME LIBRARY EXCEPTION"),
    (r"^glibc$", r"", "glibc", "GNU Lesser General Public License"),
    (r"^emscripten$", r"^libc(-[a-z-]+)?\.a$", "musl", "system/lib/libc/musl"),
    (r"^emscripten$", r"^libc\+\+abi", "libc++abi", "system/lib/libcxxabi/"),
    (r"^emscripten$", r"^libc\+\+", "libc++", "system/lib/libcxx/"),
    (r"^emscripten$", r"^libcompiler_rt", "compiler-rt", "system/lib/compiler-rt/"),
    (r"^emscripten$", r"^lib(dl|em)malloc", "dlmalloc", "system/lib/dlmalloc.c"),
    (r"^emscripten$", r"", "emscripten", "Emscripten"),
    (r"^fonts-dejavu$", r"", "DejaVu Sans (the glyph table)", "Bitstream"),
    (r"^korvel$", r"", "Korvel", "the Korvel developers"),
]

# Libraries of a prefix built from Debian sources: archive name -> its name in
# PREFIX/SOURCES.
DEPS_ARCHIVES = [
    (r"^libSDL2(main)?\.a$", "SDL2"),
    (r"^libpng(16)?\.a$", "libpng"),
    (r"^lib(z|zlibstatic)\.a$", "zlib"),
]


class Part:
    def __init__(self, source, version, name, marker):
        self.source, self.version, self.name, self.marker = source, version, name, marker

    def key(self):
        return (self.source, self.version, self.name)


def subpart(source, version, file_name):
    for source_pattern, name_pattern, name, marker in SUBPARTS:
        if re.search(source_pattern, source) and re.search(name_pattern, file_name):
            return Part(source, version, name, marker)
    return Part(source, version, source, None)


_dpkg_cache = {}


def debian_origin(path):
    """(source package, version) of the Debian package that owns PATH, or None."""
    norm = os.path.normpath(path)
    if norm in _dpkg_cache:
        return _dpkg_cache[norm]
    real = os.path.realpath(norm)
    candidates = [norm, real]
    for p in (norm, real):  # a merged /usr: dpkg may know either name
        if p.startswith("/usr/lib/"):
            candidates.append(p[len("/usr"):])
        elif p.startswith("/lib/"):
            candidates.append("/usr" + p)
    result = None
    for candidate in candidates:
        r = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        m = re.match(r"^([^:, ]+)(:[^:]+)?: ", r.stdout)
        if r.returncode == 0 and m:
            q = subprocess.run(["dpkg-query", "-W", "-f=${source:Package} ${source:Version}",
                                m.group(1)], capture_output=True, text=True, check=True)
            source, version = q.stdout.split()
            result = (source, version)
            break
    _dpkg_cache[norm] = result
    return result


def under(path, folder):
    if not folder:
        return False
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return path == folder or path.startswith(folder + os.sep)


class Tracer:
    """Traces the files a linker took (or a package holds) to their parts."""

    def __init__(self, args):
        self.args = args
        self.build = os.path.realpath(args.build)
        self.deps = {}
        for prefix in args.deps:
            with open(os.path.join(prefix, "SOURCES")) as f:
                for line in f:
                    name, source, version = line.split()
                    self.deps[name] = (source, version)
        self.font = debian_origin(args.font) if args.font else None
        self.korvel = Part("korvel", args.version, "Korvel", "the Korvel developers")

    def parts_of_input(self, path, member=None):
        """Parts of one linker input (an object, or MEMBER of the archive PATH);
        None for a shared library, which the program loads at run time."""
        name = os.path.basename(path)
        if re.search(r"\.(so(\.[0-9]+)*|dll)$", name):
            return None
        for prefix in self.args.deps:
            if under(path, prefix):
                for pattern, dep in DEPS_ARCHIVES:
                    if re.search(pattern, name):
                        if dep not in self.deps:
                            raise LookupError(f"{prefix}/SOURCES does not name {dep} ({path})")
                        source, version = self.deps[dep]
                        return [Part(source, version, dep, None)]
                raise LookupError(f"no known library of {prefix}: {path}")
        if self.args.em_cache and under(path, self.args.em_cache):
            origin = debian_origin(path) or self.emscripten()
            return [subpart(*origin, name)]
        if under(path, self.build) or under(path, self.args.source):
            parts = [self.korvel]
            if member and re.match(r"GlyphTable\.", member):
                if not self.font:
                    raise LookupError("the glyph table is linked, and --font names no Debian font")
                parts.append(subpart(*self.font, "glyphs"))
            return parts
        origin = debian_origin(path)
        if not origin:
            raise LookupError(f"no Debian package owns {path}")
        return [subpart(*origin, name)]

    def emscripten(self):
        import shutil
        em = shutil.which("em++") or shutil.which("emcc")
        origin = em and debian_origin(em)
        if not origin:
            raise LookupError("emscripten's Debian package was not found")
        return origin

    def parts_of_program(self, output):
        """Parts of the build's program OUTPUT: linked once more, into a
        temporary folder, with the build's own command."""
        rel = os.path.relpath(os.path.join(self.build, output), self.build)
        r = subprocess.run(["ninja", "-C", self.build, "-t", "commands", rel],
                           capture_output=True, text=True)
        if r.returncode != 0 or not r.stdout.strip():
            raise LookupError(f"ninja knows no command for {rel}: {r.stderr.strip()}")
        line = r.stdout.strip().splitlines()[-1]
        link = None
        for segment in line.split(" && "):
            words = shlex.split(segment)
            if "-o" in words and words[words.index("-o") + 1] == rel:
                link = words
        if not link:
            raise LookupError(f"no link command for {rel} in: {line}")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, os.path.basename(rel))
            link[link.index("-o") + 1] = out
            wasm = any(re.search(r"em(\+\+|cc)(\.py)?$", w) for w in link[:3])
            env = dict(os.environ)
            if wasm:
                link.append("-Wl,--trace")
                if self.args.em_cache:
                    env.update(EM_CACHE=os.path.realpath(self.args.em_cache), EM_FROZEN_CACHE="")
            else:
                link.append("-Wl,-Map=" + out + ".map")
            r = subprocess.run(link, cwd=self.build, capture_output=True, text=True, env=env,
                               timeout=600)
            if r.returncode != 0:
                raise LookupError(f"linking {rel} again failed:\n{r.stderr[-3000:]}")
            inputs = self.trace_inputs(r.stdout) if wasm else self.map_inputs(out + ".map")
        parts, dynamic = {}, set()
        for path, member in inputs:
            path = os.path.normpath(os.path.join(self.build, path))
            found = self.parts_of_input(path, member)
            if found is None:
                dynamic.add(path)
                continue
            for part in found:
                parts.setdefault(part.key(), (part, set()))[1].add(
                    os.path.basename(path) + (f"({member})" if member else ""))
        if wasm:  # the JavaScript around the program is emscripten's
            part = subpart(*self.emscripten(), "JavaScript")
            parts.setdefault(part.key(), (part, set()))[1].add("the page's .js")
        return parts, dynamic

    @staticmethod
    def map_inputs(map_file):
        """(file, member) of what GNU ld took: the archive members it pulled in
        and the objects and shared libraries it loaded."""
        inputs = []
        with open(map_file, errors="replace") as f:
            text = f.read()
        head = text.split("\n\n", 1)
        if head[0].startswith("Archive member included"):
            for m in re.finditer(r"^(\S.*?)\(([^()]+)\)\s*$", head[1].split("\n\n")[0], re.M):
                inputs.append((m.group(1), m.group(2)))
        for m in re.finditer(r"^LOAD (\S+)$", text, re.M):
            path = m.group(1)
            if not path.endswith(".a") and os.path.sep in path:
                inputs.append((path, None))
        return inputs

    @staticmethod
    def trace_inputs(trace):
        """(file, member) of what wasm-ld's --trace printed."""
        inputs = []
        for line in trace.splitlines():
            m = re.match(r"^(/?\S+?)\(([^()]+)\)$", line.strip())
            if m:
                inputs.append((m.group(1), m.group(2)))
            elif line.strip().endswith((".o", ".obj")):
                inputs.append((line.strip(), None))
        return inputs

    def parts_of_archive(self, path):
        """Parts of a static archive or object the package holds: the build's
        own or a prefix's file of the same content, traced as linker input."""
        digest, size = sha256(path), os.path.getsize(path)
        # The same name first; an installed copy may be renamed.
        for same_name in (True, False):
            for folder in [self.build] + self.args.deps:
                for root, _dirs, files in os.walk(folder):
                    for name in files:
                        candidate = os.path.join(root, name)
                        if ((name == os.path.basename(path)) == same_name
                                and os.path.isfile(candidate) and not os.path.islink(candidate)
                                and os.path.getsize(candidate) == size
                                and sha256(candidate) == digest):
                            return self.parts_of_file(candidate)
        raise LookupError(f"{path}: no file of this build or its prefixes has its content")

    def parts_of_file(self, path):
        parts = {}
        members = [None]
        if path.endswith(".a"):
            r = subprocess.run(["ar", "t", path], capture_output=True, text=True, check=True)
            members = r.stdout.split()
        for member in members:
            for part in self.parts_of_input(path, member) or []:
                parts.setdefault(part.key(), (part, set()))[1].add(
                    os.path.basename(path) + (f"({member})" if member else ""))
        return parts


def published(rel):
    """Whether REL of a build folder is one of its pages' files: what lies
    directly in demo/ and examples/ beside the pages (not the build's own
    objects and archives there)."""
    parts = rel.split(os.sep)
    return (len(parts) == 2 and parts[0] in ("demo", "examples")
            and parts[1].endswith((".html", ".js", ".wasm", ".txt")))


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Notices:
    """A package's notices: SOURCES.txt's table (file, source package, version)
    and the texts, from a folder or from one file with the texts after it."""

    def __init__(self, path):
        self.path = path
        self.entries = []  # (file, source, version, text)
        self.common = set()  # the long licences the package holds
        if os.path.isdir(path):
            table = read_text(os.path.join(path, "SOURCES.txt"))
            for file, source, version in self.rows(table):
                text_path = os.path.join(path, file)
                text = read_text(text_path) if os.path.isfile(text_path) else ""
                self.entries.append((file, source, version, text))
            folder = os.path.join(path, "common-licenses")
            if os.path.isdir(folder):
                self.common = {n[:-4] for n in os.listdir(folder)
                               if n.endswith(".txt") and read_text(os.path.join(folder, n)).strip()}
        else:
            content = read_text(path)
            sections = re.split(r"^======== (\S+) ========$", content, flags=re.M)
            texts = dict(zip(sections[1::2], sections[2::2]))
            for file, source, version in self.rows(sections[0]):
                self.entries.append((file, source, version, texts.get(file, "")))
            self.common = {n.split("/", 1)[1] for n, t in texts.items()
                           if n.startswith("common-licenses/") and t.strip()}

    @staticmethod
    def rows(table):
        for line in table.splitlines():
            words = line.split()
            if len(words) >= 3 and words[0].endswith(".txt") and words[0] != "file":
                yield words[0], words[1], words[2]

    def find(self, part):
        """The notice file that covers PART, or the reason there is none."""
        for file, source, version, text in self.entries:
            if source != part.source:
                continue
            if part.version and version != part.version:
                return None, f"{file} names {source} {version}, the build has {part.version}"
            if not text.strip():
                return None, f"{file} is missing or empty"
            if part.marker and squeeze(part.marker) not in squeeze(text):
                return None, f"{file} does not cover {part.name} (no '{part.marker}')"
            for ref in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+-]+)", text):
                path = "/usr/share/common-licenses/" + ref.rstrip(".")
                ref = os.path.basename(os.path.realpath(path))  # GPL is GPL-3
                if os.path.isfile(path) and ref not in self.common:
                    return None, f"{file} refers to the licence {ref}, which the package lacks"
            return file, None
        return None, f"no notice names the source package {part.source}"


def squeeze(text):
    """TEXT in lower case with its runs of white space as one space: a marker
    matches across line breaks."""
    return " ".join(text.lower().split())


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace").replace("\r\n", "\n")


def binary_kind(path):
    with open(path, "rb") as f:
        head = f.read(8)
    if head.startswith(b"\x7fELF"):
        return "elf"
    if head.startswith(b"MZ"):
        return "pe"
    if head.startswith(b"!<arch>"):
        return "archive"
    if head.startswith(b"\0asm"):
        return "wasm"
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--version", required=True, help="this project's version")
    ap.add_argument("--package", required=True)
    ap.add_argument("--program", action="append", default=[])
    ap.add_argument("--notices")
    ap.add_argument("--page-notices")
    ap.add_argument("--deps", action="append", default=[])
    ap.add_argument("--part", action="append", default=[])
    ap.add_argument("--em-cache")
    ap.add_argument("--font")
    args = ap.parse_args()
    if not os.path.isfile(os.path.join(args.build, "build.ninja")):
        print(f"{args.build} is not a Ninja build: its link commands are read from Ninja "
              "(configure it with -G Ninja); skipped")
        return 77
    tracer = Tracer(args)
    failures = []
    rows = []  # (package file, part, from, notice)

    with tempfile.TemporaryDirectory() as tmp:
        kind, _, where = args.package.partition(":")
        if kind == "install":
            root = os.path.join(tmp, "prefix")
            subprocess.run(["cmake", "--install", args.build, "--prefix", root],
                           check=True, stdout=subprocess.DEVNULL)
        elif kind == "zip":
            with zipfile.ZipFile(where) as z:
                z.extractall(tmp)
            tops = os.listdir(tmp)
            root = os.path.join(tmp, tops[0]) if len(tops) == 1 else tmp
        elif kind == "pages":
            root = where
        else:
            ap.error(f"unknown package kind {kind}")
        label = os.path.basename(where) if where else "the installation"

        programs = {}
        for pair in args.program:
            path, _, output = pair.partition("=")
            programs[os.path.normpath(path)] = output

        # The programs are linked again side by side (a page's link with
        # emscripten takes seconds), each once.
        present = sorted({output for path, output in programs.items()
                          if os.path.isfile(os.path.join(root, path))})
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            linked = dict(zip(present, pool.map(tracer.parts_of_program, present)))

        def check(package_file, parts, notices):
            for part, sources in sorted(parts.values(), key=lambda p: p[0].name):
                file, why = notices.find(part) if notices else (None, "the package has no notices")
                rows.append((package_file, part, sorted(sources), file or "MISSING: " + why))
                if not file:
                    failures.append(f"{package_file}: {part.name} ({part.source}"
                                    f"{' ' + part.version if part.version else ''}): {why}")

        folder_notices = None
        if args.notices:
            path = os.path.join(root, args.notices)
            if not os.path.isdir(path):
                failures.append(f"the package has no notices folder {args.notices}")
            else:
                folder_notices = Notices(path)

        dynamic_all = set()
        accounted = set()
        # The pages: each names its notices file, which is beside it.
        for dirpath, _dirs, files in os.walk(root):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                if kind == "pages" and not published(rel):
                    continue
                if name.endswith(".html") and args.page_notices:
                    beside = os.path.join(dirpath, args.page_notices)
                    if args.page_notices not in read_text(path):
                        failures.append(f"{rel} does not name {args.page_notices}")
                    if not os.path.isfile(beside):
                        failures.append(f"{rel} has no {args.page_notices} beside it")
                    script = os.path.join(dirpath, name[:-5] + ".js")
                    key = os.path.normpath(os.path.relpath(script, root))
                    if not os.path.isfile(script):
                        continue  # the page template, which names the notices too
                    if key not in programs:
                        failures.append(f"{rel}: no --program says which build output "
                                        f"{key} is")
                        continue
                    parts, dynamic = linked[programs[key]]
                    dynamic_all |= dynamic
                    check(rel, parts, Notices(beside) if os.path.isfile(beside) else None)
                    accounted |= {key, key[:-3] + ".wasm"}
        for dirpath, _dirs, files in os.walk(root):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                rel = os.path.normpath(os.path.relpath(path, root))
                if kind == "pages" and not published(rel):
                    continue
                if rel in accounted:
                    continue
                what = binary_kind(path)
                given = [p for p in args.part if fnmatch.fnmatch(rel, p.partition("=")[0])]
                if given:
                    parts = {}
                    for p in given:
                        source, _, version = p.partition("=")[2].partition(":")
                        part = subpart(source, version or None, name)
                        parts.setdefault(part.key(), (part, set()))[1].add(name)
                    check(rel, parts, folder_notices)
                elif rel in programs:
                    parts, dynamic = linked[programs[rel]]
                    dynamic_all |= dynamic
                    check(rel, parts, folder_notices)
                elif what == "archive" or (what == "elf" and name.endswith(".o")):
                    check(rel, tracer.parts_of_archive(path), folder_notices)
                elif what or (name.endswith(".js") and os.path.isfile(path[:-3] + ".wasm")):
                    failures.append(f"{rel}: a program of the package that no --program "
                                    "names (the test must know its build output)")

    print(f"{'package file':34} {'part':34} {'notice':24} linked from")
    for package_file, part, sources, notice in rows:
        shown = ", ".join(sources[:3]) + (f", ... ({len(sources)} in all)" if len(sources) > 3 else "")
        print(f"{package_file:34} {part.name + ' (' + part.source + ')':34} {notice:24} {shown}")
    if dynamic_all:
        print("loaded at run time, not in the package:", ", ".join(sorted(dynamic_all)))
    if not rows:
        failures.append("no part found at all: is the package empty?")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except LookupError as e:
        print("FAIL:", e, file=sys.stderr)
        sys.exit(1)
