#!/usr/bin/env python3
"""The README's commands for a student's page, taken from it as they stand.

The browser section's shell blocks marked for web_readme run in order, with a
HOME of their own: the install in a folder standing for the clone (its
build-web/ is this build), the build in the document's folder, where the
blocks before them wrote star/star.cpp and star/CMakeLists.txt. Then the page
must be under 300 KB compressed (gzip -9), and draw and end
when copied alone into an empty folder and opened from the disk, and do the
same served by the README's korvel-serve command (run in the background, read
for its address).

  readme.py SOURCE_DIR BUILD_DIR
"""
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.request
from pathlib import Path

MARK = "web_readme"
LIMIT = 300_000
TIMEOUT = 240


def blocks(source):
    sys.path.insert(0, str(source / "tests" / "docs"))
    import run_blocks  # noqa: E402 (the documentation test's reader of blocks)

    return run_blocks.blocks_of(source / "README.md", "README.md")


def main():
    source, build = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    with tempfile.TemporaryDirectory(prefix="korvel-readme-") as tmp:
        tmp = Path(tmp)
        home, clone, doc, alone = tmp / "home", tmp / "clone", tmp / "doc", tmp / "alone"
        for d in (home, clone, doc, alone):
            d.mkdir()
        (clone / "build-web").symlink_to(build)
        env = {k: v for k, v in os.environ.items() if k not in ("HOME", "PKG_CONFIG_PATH")}
        env["HOME"] = str(home)
        all_blocks = blocks(source)
        ours = [b for b in all_blocks if MARK in b.marks.get("not run", "")]
        if len(ours) != 3:
            print(f"FAIL the README has {len(ours)} blocks marked for {MARK}, not 3 (install, build, serve)")
            return 1
        last = ours[-1]
        serve = None
        for b in all_blocks:
            if "file" in b.marks:
                (doc / b.marks["file"]).parent.mkdir(parents=True, exist_ok=True)
                (doc / b.marks["file"]).write_text(b.text, encoding="utf-8")
            if "append" in b.marks:
                with (doc / b.marks["append"]).open("a", encoding="utf-8") as f:
                    f.write(b.text)
            if b not in ours:
                continue
            reason = b.marks["not run"]
            cwd = clone if "in the clone" in reason else doc
            print(f"{b.where()}: running in the {'clone' if cwd == clone else 'document folder'}:\n{b.text}", flush=True)
            if "until Ctrl+C" in reason:
                serve = subprocess.Popen(["bash", "-c", "set -euo pipefail\n" + b.text], cwd=cwd, env=env,
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                         start_new_session=True)
            else:
                r = subprocess.run(["bash", "-c", "set -euo pipefail\n" + b.text], cwd=cwd, env=env,
                                   capture_output=True, text=True, timeout=TIMEOUT)
                if r.returncode != 0:
                    print(f"FAIL {b.where()}: exit code {r.returncode}\n{r.stdout}{r.stderr}")
                    return 1
            if b is last:
                break
        try:
            page = doc / "star" / "web" / "star.html"
            if not page.is_file():
                print(f"FAIL the commands made no {page.relative_to(doc)}")
                return 1
            data = page.read_bytes()
            packed = len(gzip.compress(data, 9))
            print(f"star.html: {len(data):,} bytes, {packed:,} with gzip -9 (limit {LIMIT:,})", flush=True)
            if packed >= LIMIT:
                print(f"FAIL star.html is {packed:,} bytes compressed, not under {LIMIT:,}")
                return 1
            shutil.copy(page, alone / "star.html")
            url = None
            if serve is not None:
                seen = []
                for line in serve.stdout:
                    seen.append(line)
                    m = re.search(r"http://127\.0\.0\.1:\d+/", line)
                    if m:
                        url = m.group(0) + "star.html"
                        break
                if url is None:
                    print("FAIL korvel-serve printed no address:\n" + "".join(seen))
                    return 1
                with urllib.request.urlopen(url, timeout=20) as r:
                    kind = r.headers.get("Content-Type", "")
                    if r.status != 200 or not kind.startswith("text/html") or r.read() != data:
                        print(f"FAIL {url}: status {r.status}, type {kind}, not the page")
                        return 1
            env_page = dict(os.environ, KORVEL_README_PAGE=str(alone / "star.html"), KORVEL_README_URL=url or "")
            r = subprocess.run(["node", str(source / "tests" / "web" / "run.cjs"), "readme_page"], env=env_page,
                               timeout=TIMEOUT)
            return r.returncode
        finally:
            if serve is not None:
                os.killpg(serve.pid, signal.SIGTERM)
                serve.wait(timeout=20)


if __name__ == "__main__":
    sys.exit(main())
