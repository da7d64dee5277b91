#!/usr/bin/env python3
"""The documentation test catches what it is there to catch: run on faults.md, it
must fail and name every faulty block, and pass the one good block.

  test_faults.py --source DIR --build DIR
"""
import re
import subprocess
import sys
from pathlib import Path

here = Path(__file__).resolve().parent
args = sys.argv[1:]
r = subprocess.run([sys.executable, str(here / "run_blocks.py"), *args, str(here / "faults.md")],
                   capture_output=True, text=True, timeout=600)
print(r.stdout, r.stderr)
want = [
    (r"FAIL .*faults\.md:\d+: does not build", "a program that does not compile"),
    (r"FAIL .*faults\.md:\d+: exit code 3", "a program that never ends"),
    (r"FAIL .*faults\.md:\d+: a shell block needs", "a shell block without a run comment"),
    (r"FAIL .*faults\.md:\d+: exit code 1", "a failing shell block"),
    (r"FAIL .*faults\.md:\d+: unknown language 'python'", "an unknown language"),
    (r"FAIL .*faults\.md:\d+: the program printed", "output unlike the block"),
    (r"FAIL .*faults\.md:\d+: a C\+\+ block must be a whole program", "a fragment"),
    (r"FAIL .*faults\.md:\d+: ended before its input at pump 5000", "a program that does not wait"),
    (r"ok   .*faults\.md:\d+: built and ran", "the good program"),
]
missing = [what for pattern, what in want if not re.search(pattern, r.stdout)]
if r.returncode != 1:
    missing.append(f"exit code 1 (got {r.returncode})")
for what in missing:
    print(f"test_faults: not reported: {what}")
sys.exit(1 if missing else 0)
