#!/usr/bin/env python3
"""The notices checker's rules on small made-up packages and linker outputs."""

import argparse
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_notices as cn  # noqa: E402

TABLE = """The parts of this package ...

file                  source package        version        holds
Korvel.txt            korvel                2.3.2          this project
mingw-w64.txt         mingw-w64             10.0.0-3       the C runtime
GCC-runtime.txt       gcc-mingw-w64         25.2           libstdc++
"""

TEXTS = {
    "Korvel.txt": "Copyright (c) 2027 the Korvel\n developers\n",
    "mingw-w64.txt": "Files: *\nCopyright: the mingw-w64 project\n"
                     "Files: mingw-w64-libraries/winpthreads/*\n",
    "GCC-runtime.txt": "GCC RUNTIME LIBRARY\r\nEXCEPTION\r\nSee /usr/share/common-licenses/GPL-3.\n",
}


def write_folder(root, table=TABLE, texts=TEXTS, common=("GPL-3",)):
    os.makedirs(os.path.join(root, "common-licenses"), exist_ok=True)
    with open(os.path.join(root, "SOURCES.txt"), "w") as f:
        f.write(table)
    for name, text in texts.items():
        with open(os.path.join(root, name), "w", newline="") as f:
            f.write(text)
    for name in common:
        with open(os.path.join(root, "common-licenses", name + ".txt"), "w") as f:
            f.write("GNU GENERAL PUBLIC LICENSE\n")


class NoticesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_parts_against_a_folder(self):
        has_gpl3 = os.path.isfile("/usr/share/common-licenses/GPL-3")
        cases = [
            # (what, part, texts, common licences present, notice or reason expected)
            ("this project", cn.Part("korvel", "2.3.2", "Korvel", "the Korvel developers"),
             TEXTS, ("GPL-3",), "Korvel.txt"),
            ("another version", cn.Part("korvel", "2.4.0", "Korvel", None),
             TEXTS, ("GPL-3",), "names korvel 2.3.2, the build has 2.4.0"),
            ("a source nobody names", cn.Part("libpng1.6", "1.6.39", "libpng", None),
             TEXTS, ("GPL-3",), "no notice names the source package libpng1.6"),
            ("a part the text does not cover",
             cn.Part("mingw-w64", "10.0.0-3", "winpthreads", "winpthreads-extra"),
             TEXTS, ("GPL-3",), "does not cover winpthreads"),
            ("a part the text covers", cn.Part("mingw-w64", "10.0.0-3", "winpthreads", "winpthreads"),
             TEXTS, ("GPL-3",), "mingw-w64.txt"),
            ("a text named but missing", cn.Part("mingw-w64", "10.0.0-3", "CRT", None),
             {k: v for k, v in TEXTS.items() if k != "mingw-w64.txt"}, ("GPL-3",),
             "mingw-w64.txt is missing or empty"),
            ("a marker across a CRLF line break",
             cn.Part("gcc-mingw-w64", "25.2", "libgcc", "GCC runtime library exception"),
             TEXTS, ("GPL-3",), "GCC-runtime.txt"),
        ]
        if has_gpl3:
            cases.append(("a long licence the text names, not in the package",
                          cn.Part("gcc-mingw-w64", "25.2", "libgcc", None), TEXTS, (),
                          "refers to the licence GPL-3, which the package lacks"))
        for what, part, texts, common, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                write_folder(root, texts=texts, common=common)
                file, why = cn.Notices(root).find(part)
                if expected.endswith(".txt"):
                    self.assertEqual((file, why), (expected, None))
                else:
                    self.assertIsNone(file)
                    self.assertIn(expected, why)

    def test_one_file_with_sections(self):
        path = os.path.join(self.root, "korvel-notices.txt")
        content = TABLE.replace("\n", "\r\n")
        for name, text in TEXTS.items():
            content += f"\r\n\r\n======== {name} ========\r\n\r\n{text}"
        content += "\r\n\r\n======== common-licenses/GPL-3 ========\r\n\r\nGNU GPL\r\n"
        with open(path, "w", newline="") as f:
            f.write(content)
        notices = cn.Notices(path)
        self.assertEqual(notices.common, {"GPL-3"})
        part = cn.Part("gcc-mingw-w64", "25.2", "libstdc++", "GCC RUNTIME LIBRARY EXCEPTION")
        self.assertEqual(notices.find(part), ("GCC-runtime.txt", None))
        # The table's header line and prose are no entries.
        self.assertEqual([e[0] for e in notices.entries],
                         ["Korvel.txt", "mingw-w64.txt", "GCC-runtime.txt"])


class LinkerOutputTest(unittest.TestCase):
    def test_gnu_ld_map(self):
        text = """Archive member included to satisfy reference by file (symbol)

library/libkorvel.a(GlyphTable.cpp.obj)
                              library/libkorvel.a(Raster.cpp.obj) (korvel::glyphs)
/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++.a(string-inst.o)
                              demo/main.cpp.obj (std::string::string())

Discarded input sections

 .text          0x0 0x0 /usr/lib/x86_64-linux-gnu/crti.o

Memory Configuration

LOAD /usr/lib/x86_64-linux-gnu/Scrt1.o
LOAD demo/CMakeFiles/korvel-demo.dir/main.cpp.o
LOAD library/libkorvel.a
LOAD /usr/lib/x86_64-linux-gnu/libSDL2.so
LOAD dll stuff
"""
        with tempfile.NamedTemporaryFile("w", suffix=".map", delete=False) as f:
            f.write(text)
        try:
            inputs = cn.Tracer.map_inputs(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(inputs, [
            ("library/libkorvel.a", "GlyphTable.cpp.obj"),
            ("/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++.a", "string-inst.o"),
            ("/usr/lib/x86_64-linux-gnu/Scrt1.o", None),
            ("demo/CMakeFiles/korvel-demo.dir/main.cpp.o", None),
            ("/usr/lib/x86_64-linux-gnu/libSDL2.so", None),
        ])

    def test_wasm_ld_trace(self):
        trace = ("demo/CMakeFiles/korvel-demo.dir/main.cpp.o\n"
                 "/b/emcache/sysroot/lib/wasm32-emscripten/libc++abi-noexcept.a(cxa_guard.o)\n"
                 "/b/emcache/sysroot/lib/wasm32-emscripten/libc.a(puts.o)\n"
                 "em++: warning: something\n")
        self.assertEqual(cn.Tracer.trace_inputs(trace), [
            ("demo/CMakeFiles/korvel-demo.dir/main.cpp.o", None),
            ("/b/emcache/sysroot/lib/wasm32-emscripten/libc++abi-noexcept.a", "cxa_guard.o"),
            ("/b/emcache/sysroot/lib/wasm32-emscripten/libc.a", "puts.o"),
        ])

    def test_subparts(self):
        cases = [
            ("mingw-w64", "libpthread.a", "winpthreads"),
            ("mingw-w64", "libkernel32.a", "mingw-w64 CRT and import libraries"),
            ("gcc-mingw-w64", "libstdc++.a", "libstdc++"),
            ("gcc-mingw-w64", "libgcc_eh.a", "libgcc"),
            ("gcc-12", "crtbeginS.o", "libgcc"),
            ("emscripten", "libc.a", "musl"),
            ("emscripten", "libc-debug.a", "musl"),
            ("emscripten", "libc++abi-noexcept.a", "libc++abi"),
            ("emscripten", "libc++-noexcept.a", "libc++"),
            ("emscripten", "libcompiler_rt.a", "compiler-rt"),
            ("emscripten", "libdlmalloc.a", "dlmalloc"),
            ("emscripten", "libhtml5.a", "emscripten"),
            ("libsdl2", "libSDL2.a", "libsdl2"),
        ]
        for source, name, part in cases:
            with self.subTest(name=name):
                self.assertEqual(cn.subpart(source, "1", name).name, part)


class TracerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.build = os.path.join(self.tmp.name, "build")
        self.deps = os.path.join(self.build, "deps", "prefix")
        os.makedirs(os.path.join(self.deps, "lib"))
        with open(os.path.join(self.deps, "SOURCES"), "w") as f:
            f.write("SDL2 libsdl2 2.26.5+dfsg-1\n")
        args = argparse.Namespace(build=self.build, source=self.tmp.name + "/src", version="2.3.2",
                                  deps=[self.deps], font=None, em_cache=None)
        self.tracer = cn.Tracer(args)
        self.tracer.font = ("fonts-dejavu", "2.37-6")

    def tearDown(self):
        self.tmp.cleanup()

    def names(self, path, member=None):
        parts = self.tracer.parts_of_input(path, member)
        return None if parts is None else [(p.source, p.version, p.name) for p in parts]

    def test_origins(self):
        lib = os.path.join(self.build, "library", "libkorvel.a")
        self.assertEqual(self.names(lib, "Raster.cpp.o"), [("korvel", "2.3.2", "Korvel")])
        self.assertEqual(self.names(lib, "GlyphTable.cpp.o"),
                         [("korvel", "2.3.2", "Korvel"),
                          ("fonts-dejavu", "2.37-6", "DejaVu Sans (the glyph table)")])
        self.assertEqual(self.names(os.path.join(self.deps, "lib", "libSDL2.a"), "SDL.c.obj"),
                         [("libsdl2", "2.26.5+dfsg-1", "SDL2")])
        # A shared library is loaded at run time: not part of the package.
        self.assertIsNone(self.names("/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"))

    def test_unknown_origins_fail(self):
        with self.assertRaisesRegex(LookupError, "no known library"):
            self.tracer.parts_of_input(os.path.join(self.deps, "lib", "libfreetype.a"), "x.o")
        with self.assertRaisesRegex(LookupError, "no Debian package owns"):
            self.tracer.parts_of_input(os.path.join(self.tmp.name, "elsewhere", "libx.a"), "x.o")
        self.tracer.font = None
        with self.assertRaisesRegex(LookupError, "glyph table"):
            self.tracer.parts_of_input(os.path.join(self.build, "libkorvel.a"), "GlyphTable.cpp.o")


if __name__ == "__main__":
    unittest.main()
