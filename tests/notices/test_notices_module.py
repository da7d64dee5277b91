#!/usr/bin/env python3
"""cmake/Notices.cmake on small projects: what korvel_notices writes, and that a
missing text stops the configuration."""

import os
import subprocess
import sys
import tempfile
import unittest

MODULE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "Notices.cmake")
HAS_DPKG = subprocess.run(["sh", "-c", "command -v dpkg-query"], capture_output=True).returncode == 0


def configure(folder, body, *args):
    """Configures a project whose CMakeLists.txt is BODY (after including the
    module); returns the completed process."""
    with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\nproject(t NONE)\n"
                f"include({os.path.abspath(MODULE)})\n{body}\n")
    return subprocess.run(["cmake", "-S", folder, "-B", os.path.join(folder, "b"), *args],
                          capture_output=True, text=True, timeout=120)


def read(path):
    with open(path, "rb") as f:
        return f.read().decode()


class NoticesModuleTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for name, text in {"A": "Licence of A\nSee /usr/share/common-licenses/GPL.\n",
                           "B": "Licence of B\n"}.items():
            with open(os.path.join(self.dir, name + ".in"), "w") as f:
                f.write(text)

    def tearDown(self):
        self.tmp.cleanup()

    def parts(self, extra=""):
        return (f"korvel_notice_component(A TEXT {self.dir}/A.in SOURCE a-src VERSION 1.0-1 "
                f"DESCRIPTION \"part A\")\n"
                f"korvel_notice_component(B TEXT {self.dir}/B.in SOURCE b-src VERSION 2:3 "
                f"DESCRIPTION \"part B\")\n{extra}")

    def test_folder(self):
        out = os.path.join(self.dir, "out")
        r = configure(self.dir, self.parts(
            f"korvel_notices({out} COMPONENTS A B CRLF FILES files)\n"
            "message(STATUS \"files: ${files}\")"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(out, "A.txt")),
                         "Licence of A\r\nSee /usr/share/common-licenses/GPL.\r\n")
        table = read(os.path.join(out, "SOURCES.txt"))
        self.assertRegex(table, r"A\.txt +a-src +1\.0-1 +part A\r\n")
        self.assertRegex(table, r"B\.txt +b-src +2:3 +part B\r\n")
        self.assertIn("files: " + ";".join(os.path.join(out, n) for n in ["A.txt", "B.txt"]),
                      r.stdout)
        if os.path.isfile("/usr/share/common-licenses/GPL-3"):
            # GPL is GPL-3's alias on Debian: the text comes once, under its own name.
            self.assertEqual(sorted(os.listdir(os.path.join(out, "common-licenses"))), ["GPL-3.txt"])
            self.assertIn("GPL is GPL-3", table)

        # A part the package no longer holds leaves no text behind, and an
        # unchanged text is not written again.
        stamp = os.stat(os.path.join(out, "B.txt")).st_mtime_ns
        r = configure(self.dir, self.parts(f"korvel_notices({out} COMPONENTS B CRLF)"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(out)), ["B.txt", "SOURCES.txt"])
        self.assertEqual(os.stat(os.path.join(out, "B.txt")).st_mtime_ns, stamp)

    def test_single_file(self):
        out = os.path.join(self.dir, "page")
        r = configure(self.dir, self.parts(
            f"korvel_notices({out} COMPONENTS B A SINGLE_FILE notices.txt)"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(os.listdir(out), ["notices.txt"])
        text = read(os.path.join(out, "notices.txt"))
        self.assertLess(text.index("B.txt "), text.index("A.txt "))
        self.assertLess(text.index("======== B.txt ========\n\nLicence of B"),
                        text.index("======== A.txt ========\n\nLicence of A"))

    def test_errors(self):
        cases = [
            ("an unnamed part", "korvel_notices(${CMAKE_BINARY_DIR}/n COMPONENTS C)",
             "C has no notice"),
            ("a part without its source",
             f"korvel_notice_component(C TEXT {self.dir}/A.in)", "SOURCE and VERSION are needed"),
            ("a prefix that does not name the part",
             f"korvel_notice_deps(SDL2 PREFIX {self.dir})", "does not name SDL2"),
        ]
        if HAS_DPKG:
            cases += [
                ("a missing text", "korvel_notice_component(C TEXT /nonexistent SOURCE c VERSION 1)",
                 "no licence text for C"),
                ("a file no Debian package owns",
                 f"korvel_notice_debian(C FILE {self.dir}/A.in)", "no licence text for C"),
            ]
        for what, body, message in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                r = configure(folder, body)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, " ".join(r.stderr.split()))

    def test_text_given_by_hand(self):
        out = os.path.join(self.dir, "out")
        r = configure(self.dir, f"korvel_notice_component(C TEXT /nonexistent SOURCE c VERSION 1)\n"
                      f"korvel_notices({out} COMPONENTS C)", f"-DKORVEL_NOTICE_TEXT_C={self.dir}/B.in")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(read(os.path.join(out, "C.txt")), "Licence of B\n")

    @unittest.skipUnless(HAS_DPKG and os.path.isfile("/usr/share/doc/libc6-dev/copyright"),
                         "needs Debian's libc6-dev")
    def test_debian_package(self):
        out = os.path.join(self.dir, "out")
        r = configure(self.dir, "korvel_notice_debian(glibc FILE /usr/include/stdio.h)\n"
                      f"korvel_notices({out} COMPONENTS glibc)")
        self.assertEqual(r.returncode, 0, r.stderr)
        version = subprocess.run(["dpkg-query", "-W", "-f=${source:Version}", "libc6-dev"],
                                 capture_output=True, text=True, check=True).stdout
        self.assertRegex(read(os.path.join(out, "SOURCES.txt")),
                         rf"glibc\.txt +glibc +{re_escape(version)} ")
        self.assertEqual(read(os.path.join(out, "glibc.txt")),
                         read("/usr/share/doc/libc6-dev/copyright"))


def re_escape(text):
    import re
    return re.escape(text)


if __name__ == "__main__":
    unittest.main()
