#!/usr/bin/env python3
"""korvel-serve, the installed package's server for a folder of pages: what it
serves and with which types, and its answers to a bad folder or port.

  serve.py SOURCE_DIR
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import urllib.request
from pathlib import Path

TIMEOUT = 20


def start(serve, *args, cwd):
    """Starts korvel-serve; returns (process, address) once it has said where it serves."""
    p = subprocess.Popen(["bash", str(serve), *args], cwd=cwd, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, start_new_session=True)
    said = []
    for line in p.stdout:
        said.append(line)
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if m and "serving" in line:
            return p, m.group(0), said
    p.wait(timeout=TIMEOUT)
    raise AssertionError("korvel-serve said no address:\n" + "".join(said))


def stop(p):
    os.killpg(p.pid, signal.SIGTERM)
    p.wait(timeout=TIMEOUT)


def main():
    serve = Path(sys.argv[1]).resolve() / "scripts" / "korvel-serve"
    failures = []
    with tempfile.TemporaryDirectory(prefix="korvel-serve-") as tmp:
        tmp = Path(tmp)
        (tmp / "pages").mkdir()
        (tmp / "pages" / "a.html").write_text("<!doctype html><p>a</p>", encoding="utf-8")
        (tmp / "pages" / "a.wasm").write_bytes(b"\0asm\1\0\0\0")
        (tmp / "pages" / "a.js").write_text("1;", encoding="utf-8")

        # The folder given, and the current one when none is: each file with the
        # type browsers want, the pages listed.
        for args, cwd in ((["pages", "0"], tmp), (["0"], tmp / "pages")):
            p, url, said = start(serve, *args, cwd=cwd)
            try:
                if not any(url + "a.html" in line for line in said + [p.stdout.readline()]):
                    failures.append(f"{args}: a.html not listed:\n{''.join(said)}")
                for name, kind in (("a.html", "text/html"), ("a.wasm", "application/wasm"),
                                   ("a.js", "text/javascript")):
                    with urllib.request.urlopen(url + name, timeout=TIMEOUT) as r:
                        got = r.headers.get("Content-Type", "")
                        if not got.startswith(kind):
                            failures.append(f"{args}: {name} served as {got}, not {kind}")
            finally:
                stop(p)

        # A port that is taken: the one asked for is an error, the default one
        # gives way to a free port.
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        port = busy.getsockname()[1]
        r = subprocess.run(["bash", str(serve), "pages", str(port)], cwd=tmp, capture_output=True,
                           text=True, timeout=TIMEOUT)
        if r.returncode != 1 or f"cannot serve on 127.0.0.1:{port}" not in r.stderr:
            failures.append(f"port {port} taken: exit {r.returncode}, said {r.stdout}{r.stderr}")
        busy.close()
        # (When something else holds 8000 it may let go of it at any moment: the
        # case needs this test to hold it, and is left out otherwise.)
        taken = socket.socket()
        try:
            taken.bind(("127.0.0.1", 8000))
            taken.listen()
        except OSError:
            print("port 8000 is another's: the case of a taken default port is left out")
            taken.close()
            taken = None
        if taken is not None:
            try:
                p, url, said = start(serve, "pages", cwd=tmp)
                stop(p)
                if url.endswith(":8000/") or not any("8000 is taken" in line for line in said):
                    failures.append(f"port 8000 taken: served on {url}, said {''.join(said)}")
            finally:
                taken.close()

        # What is not a folder or a port.
        for args, code, words in ((["missing"], 1, "missing is not a folder"),
                                  (["pages", "65536"], 2, "usage"),
                                  (["pages", "80", "81"], 2, "usage"),
                                  (["pages", "x"], 2, "usage")):
            r = subprocess.run(["bash", str(serve), *args], cwd=tmp, capture_output=True, text=True,
                               timeout=TIMEOUT)
            if r.returncode != code or words not in r.stderr:
                failures.append(f"{args}: exit {r.returncode}, said {r.stdout}{r.stderr}")
    for f in failures:
        print("FAIL", f)
    print("PASS korvel-serve" if not failures else f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
