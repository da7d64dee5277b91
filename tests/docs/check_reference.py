#!/usr/bin/env python3
"""docs/reference.md names everything a program gets from the installed headers.

The build tree is installed into a temporary prefix; every header there
(include/korvel and below) is read, and every name a program can use is
collected: the public and protected members of each class (fields, functions,
constructors, nested types), and the functions, variables, types, enumerators
and constants of each namespace. Left out are what nobody can call or name
from a program: private members, destructors, deleted functions, forward
declarations, and everything inside a namespace called `detail` (the headers'
own implementation).

Each name must stand in an inline code span of the reference (code blocks do not
count: a name used in an example is not described):
  - a member of class C in the section of C: the part of the page under a
    heading that names C, down to the next heading of the same or a higher
    level; a constructor as `C(`;
  - a name of namespace N (`tk`, `mKorvel`) as `N::name`, or bare in a section
    whose heading names N;
  - a name of the global namespace anywhere on the page.

  check_reference.py --build DIR --reference FILE
  check_reference.py --headers DIR --reference FILE    (headers as they are)
  check_reference.py --self-test --build DIR --reference FILE
"""
import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path

TIMEOUT = 120


# ---- Reading the headers ----

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<str>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<num>\d[\w.']*)
  | (?P<op>::|->|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+\+|--|\[\[|\]\]|[{}()\[\];:,<>=*&~!+\-/%^|?.])
""", re.X)


def strip(text):
    """The header without comments and preprocessor lines, line breaks kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            out.append("\n" * text.count("\n", i, j))
            i = n if j < 0 else j + 2
        elif text[i] in "\"'":
            m = TOKEN.match(text, i)
            out.append(m.group(0))
            i = m.end()
        else:
            out.append(text[i])
            i += 1
    lines = "".join(out).split("\n")
    kept, continued = [], False
    for line in lines:
        pre = continued or line.lstrip().startswith("#")
        continued = pre and line.rstrip().endswith("\\")
        kept.append("" if pre else line)
    return "\n".join(kept)


def tokens(text):
    toks, line, i = [], 1, 0
    while i < len(text):
        m = TOKEN.match(text, i)
        if m is None:
            raise SystemExit(f"cannot read the header at line {line}: {text[i:i + 20]!r}")
        if m.lastgroup != "space":
            toks.append((m.group(0), line))
        line += m.group(0).count("\n")
        i = m.end()
    return toks


class Name:
    def __init__(self, path, name, kind, file, line, classes):
        # path: the enclosing scopes, e.g. ("tk", "TCanvas"); classes: those of
        # them that are classes, innermost first (empty for a namespace's name);
        # kind: what the name is.
        self.path, self.name, self.kind, self.file, self.line = path, name, kind, file, line
        self.classes = classes
        self.cls = bool(classes)

    def qualified(self):
        return "::".join(self.path + (self.name,))


class Parser:
    def __init__(self, toks, file):
        self.t, self.i, self.file, self.names = toks, 0, file, []
        self.class_paths = set()

    def peek(self, k=0):
        j = self.i + k
        return self.t[j][0] if j < len(self.t) else None

    def line(self):
        return self.t[min(self.i, len(self.t) - 1)][1]

    def skip_group(self, open_, close):
        """At `open_`: past its matching `close`."""
        depth = 0
        while self.i < len(self.t):
            tok = self.peek()
            self.i += 1
            if tok == open_:
                depth += 1
            elif tok == close:
                depth -= 1
                if depth == 0:
                    return
        raise SystemExit(f"{self.file}: '{open_}' never closed")

    def skip_angles(self):
        """At `<` of a template's parameters: past its `>`."""
        depth = 0
        while self.i < len(self.t):
            tok = self.peek()
            self.i += 1
            if tok in "({[":
                self.i -= 1
                self.skip_group(tok, {"(": ")", "{": "}", "[": "]"}[tok])
                continue
            if tok == "<":
                depth += 1
            elif tok == ">":
                depth -= 1
            elif tok == ">>":
                depth -= 2
            if depth <= 0:
                return

    def add(self, path, name, kind, line, visible, cls):
        if visible and "detail" not in path:
            classes = []
            for depth in range(len(path), 0, -1):
                if path[:depth] not in self.class_paths:
                    break
                classes.append(path[depth - 1])
            self.names.append(Name(path, name, kind, self.file, line, tuple(classes)))

    def scope(self, path, is_class, access, visible):
        """Declarations up to the `}` that ends this scope (or the end)."""
        while self.i < len(self.t):
            tok = self.peek()
            if tok == "}":
                self.i += 1
                return
            if tok == ";":
                self.i += 1
            elif is_class and tok in ("public", "protected", "private") and self.peek(1) == ":":
                access = tok
                self.i += 2
            elif tok == "namespace":
                self.namespace(path, visible)
            else:
                self.declaration(path, is_class, visible and access != "private")

    def namespace(self, path, visible):
        self.i += 1
        names = []
        while self.peek() != "{":
            if self.peek() != "::":
                names.append(self.peek())
            self.i += 1
        self.i += 1
        self.scope(path + tuple(names), False, "public", visible)

    def declaration(self, path, is_class, visible):
        start = self.i
        line = self.line()
        decl = []  # the declaration's tokens up to its end, groups kept
        while self.peek() == "template" and self.peek(1) == "<":
            self.i += 1
            self.skip_angles()
        first = self.peek()
        if first in ("friend", "static_assert"):
            self.skip_statement()
            return
        if first == "using":
            self.i += 1
            if self.peek() not in ("enum", "namespace") and self.peek(1) == "=":
                self.add(path, self.peek(), "type", line, visible, is_class)
            self.skip_statement()
            return
        if first == "enum":
            self.enum(path, line, visible, is_class)
            return
        if first in ("class", "struct", "union"):
            j = self.i + 1
            while j < len(self.t) and self.t[j][0] not in ("{", ";"):
                j += 1
            if j < len(self.t) and self.t[j][0] == "{":
                k = self.i + 1
                while self.t[k][0] == "[[":
                    while self.t[k][0] != "]]":
                        k += 1
                    k += 1
                name = self.t[k][0]
                self.add(path, name, "class", line, visible, is_class)
                self.i = j + 1
                self.class_paths.add(path + (name,))
                self.scope(path + (name,), True, "private" if first == "class" else "public",
                           visible)
                self.skip_statement()  # declarators after the body, and the `;`
                return
            # A forward declaration names nothing a program can use yet.
            self.skip_statement()
            return
        # A function or a variable: its tokens up to `;`, or up to a body.
        saw_paren = saw_equals = False
        while self.i < len(self.t):
            tok = self.peek()
            if decl and decl[-1] == "operator" and tok not in ("(", "~"):
                decl.append(tok)  # the operator's own sign: `operator=`, `operator==`
                self.i += 1
                continue
            if tok == ";":
                self.i += 1
                break
            if tok == "}":
                break  # the scope's end; the caller takes it
            if tok == "[[":
                while self.peek() != "]]":
                    self.i += 1
                self.i += 1
                continue
            if tok == "(" or tok == "[":
                if tok == "(":
                    if not saw_paren and not saw_equals:
                        decl.append("(")
                    saw_paren = True
                self.skip_group(tok, ")" if tok == "(" else "]")
                continue
            if tok == "<" and decl and re.match(r"\w", decl[-1]) and decl[-1] != "operator":
                self.skip_angles()
                continue
            if tok == "=":
                saw_equals = True
                decl.append("=")
                self.i += 1
                continue
            if tok == "{":
                if saw_equals or not saw_paren:
                    self.skip_group("{", "}")  # an initialiser
                    continue
                self.skip_group("{", "}")  # the body
                break
            if tok == ":" and saw_paren and not saw_equals:
                self.init_list()
                break
            decl.append(tok)
            self.i += 1
        if self.i == start:
            self.i += 1  # nothing understood: never stand still
            return
        self.name_of(decl, path, line, visible, is_class)

    def skip_statement(self):
        while self.i < len(self.t) and self.peek() not in (";", "}"):
            tok = self.peek()
            if tok in "({[":
                self.skip_group(tok, {"(": ")", "{": "}", "[": "]"}[tok])
            else:
                self.i += 1
        if self.peek() == ";":
            self.i += 1

    def init_list(self):
        """A constructor's member initialisers, then its body."""
        self.i += 1
        while self.i < len(self.t):
            tok = self.peek()
            if tok in ("(", "{") and self.t[self.i - 1][0] not in (")", "}", ","):
                self.skip_group(tok, ")" if tok == "(" else "}")
            elif tok == "{":
                self.skip_group("{", "}")
                return
            else:
                self.i += 1

    def enum(self, path, line, visible, is_class):
        self.i += 1
        if self.peek() in ("class", "struct"):
            self.i += 1
        name = self.peek()
        while self.peek() not in ("{", ";"):
            self.i += 1
        if self.peek() == ";":
            self.i += 1
            return
        self.add(path, name, "enum", line, visible, is_class)
        self.i += 1
        expect_name = True
        while self.peek() != "}":
            tok = self.peek()
            if expect_name and re.match(r"[A-Za-z_]", tok):
                # The enumerators stand in the enclosing scope (unscoped, or
                # brought there with `using enum`).
                self.add(path, tok, "enumerator", self.line(), visible, is_class)
                expect_name = False
            elif tok == ",":
                expect_name = True
            self.i += 1
        self.i += 1
        self.skip_statement()

    def name_of(self, decl, path, line, visible, is_class):
        if "(" in decl:
            head = decl[:decl.index("(")]
            deleted = decl[-2:] == ["=", "delete"]
            if not head or deleted:
                return
            if "operator" in head:
                name = "operator" + "".join(head[head.index("operator") + 1:])
                if re.match(r"operator\w", name):
                    name = "operator " + name[len("operator"):]
                kind = "function"
            elif len(head) >= 2 and head[-2] == "~":
                return  # a destructor
            else:
                name = head[-1]
                kind = "constructor" if is_class and path and name == path[-1] else "function"
            self.add(path, name, kind, line, visible, is_class)
            return
        body = decl[:decl.index("=")] if "=" in decl else decl
        idents = [t for t in body if re.match(r"[A-Za-z_]\w*$", t)]
        if idents:
            self.add(path, idents[-1], "variable", line, visible, is_class)


def header_names(root):
    names = []
    for h in sorted(root.rglob("*.h")):
        p = Parser(tokens(strip(h.read_text(encoding="utf-8"))), str(h.relative_to(root)))
        p.scope((), False, "public", True)
        names += p.names
    seen, unique = set(), []
    for n in names:  # a function declared twice is one name
        if n.qualified() not in seen:
            seen.add(n.qualified())
            unique.append(n)
    return unique


# ---- Reading the reference ----

FENCE = re.compile(r"^\s*```")
HEADING = re.compile(r"^(#+)\s+(.*)$")
SPAN = re.compile(r"(`+)(.+?)\1")


def sections(text):
    """Per heading: its level, its words and the code spans under it (its
    subsections included); the page itself is a level-0 section."""
    flat, fenced = [(0, "", [])], False
    for line in text.splitlines():
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced:
            continue
        m = HEADING.match(line)
        if m:
            flat.append((len(m.group(1)), m.group(2), []))
            continue
        flat[-1][2].extend(s.group(2).strip() for s in SPAN.finditer(line))
    out = []
    for k, (level, title, _) in enumerate(flat):
        spans = list(flat[k][2])
        for later in flat[k + 1:]:
            if later[0] <= level:
                break
            spans += later[2]
        title_words = set(re.findall(r"[A-Za-z_]\w*(?:::\w+)*", title))
        for w in list(title_words):
            title_words.update(w.split("::"))
        out.append((level, title_words, spans))
    return out


def mentioned(spans, word):
    pattern = re.compile(r"(?<![\w:])" + re.escape(word) + (r"(?!\w)" if word[-1].isalnum() or word[-1] == "_" else ""))
    return any(pattern.search(s) for s in spans)


def missing(names, text):
    secs = sections(text)
    page = secs[0][2] + [s for sec in secs[1:] for s in sec[2]]
    lacking = []
    for n in names:
        if n.cls:
            spans = [s for level, words, sp in secs if words & set(n.classes) for s in sp]
            want = n.name + "(" if n.kind == "constructor" else n.name
            ok = mentioned(spans, want) if n.kind != "constructor" else any(want in s for s in spans)
        elif n.path:
            ns = n.path[-1]
            spans = [s for level, words, sp in secs if ns in words for s in sp]
            ok = mentioned(page, "::".join(n.path) + "::" + n.name) or mentioned(spans, n.name)
        else:
            ok = mentioned(page, n.name)
        if not ok:
            lacking.append(n)
    return lacking


def install(build, tmp):
    prefix = tmp / "prefix"
    r = subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)],
                       capture_output=True, text=True, timeout=TIMEOUT)
    if r.returncode != 0:
        raise SystemExit("cannot install the build tree:\n" + r.stdout + r.stderr)
    return prefix / "include" / "korvel"


# Names the parser must find in the installed headers, so that a parser that
# reads nothing cannot pass: one of each kind and place.
MUST_FIND = ["Stift::PenColor", "Stift::Print", "Buntstift::FillColor", "Buntstift::ApplyLineWidth",
             "Buntstift::OwnerForm", "Bildschirm::Bildschirm", "mKorvel::Start", "mKorvel::ToUtf8",
             "KeyBuffer", "ColorOf", "DrawMode", "Normal", "tk::GetTickCount",
             "tk::TCanvas::TextHeight", "tk::TForm::OnKeyPress", "tk::clBlack", "tk::mbLeft",
             "tk::TPoint::operator==", "HeadingCache::Direction::Sin", "tk::TColor"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", type=Path)
    ap.add_argument("--headers", type=Path)
    ap.add_argument("--reference", required=True, type=Path)
    ap.add_argument("--self-test", action="store_true")
    a = ap.parse_args()
    text = a.reference.read_text(encoding="utf-8")
    with tempfile.TemporaryDirectory(prefix="korvel-reference-") as tmp:
        root = a.headers if a.headers else install(a.build, Path(tmp))
        names = header_names(root)
    found = {n.qualified() for n in names}
    unfound = [q for q in MUST_FIND if q not in found]
    if unfound:
        print("the headers' reader missed: " + ", ".join(unfound))
        return 1
    if a.self_test:
        # The check fails, naming the name, when the reference lacks one.
        cut = "\n".join(l for l in text.splitlines() if "FillColor" not in l)
        names_lacking = [n.qualified() for n in missing(names, cut)]
        if "Buntstift::FillColor" not in names_lacking:
            print("a reference without FillColor passed: " + ", ".join(names_lacking))
            return 1
        print("a reference without FillColor fails, naming Buntstift::FillColor")
        return 0
    lacking = missing(names, text)
    for n in lacking:
        print(f"{a.reference.name} lacks {n.kind} {n.qualified()} ({n.file}:{n.line})")
    print(f"{len(names)} names in the installed headers, {len(lacking)} not in {a.reference.name}")
    return 1 if lacking else 0


if __name__ == "__main__":
    sys.exit(main())
