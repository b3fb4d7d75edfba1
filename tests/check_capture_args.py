#!/usr/bin/env python3
"""Checks how tarnwick-capture reads its numbers.

usage: check_capture_args.py --capture PATH

A number takes one sign at most: each bad value is a one-line usage error,
status 2, and no picture written; the good ones write their picture.
Exits 0 on success, 1 on failure.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from checks import Failure, check  # noqa: E402

# (option, value, accepted)
CASES = [
    ("--phase", "+-1", False),
    ("--phase", "-+1", False),
    ("--phase", "++1", False),
    ("--phase", "--1", False),
    ("--phase", "+", False),
    ("--phase", "-", False),
    ("--phase", "1+", False),
    ("--phase", "2147483648", False),
    ("--fps", "+-5", False),
    ("--mouse", "+-1,2", False),
    ("--mouse", "1,+-2", False),
    ("--trail", "+-3,-+4", False),
    ("--phase", "+1", True),
    ("--phase", "-1", True),
    ("--phase", "-2147483648", True),
    ("--mouse", "+10,-20", True),
]


def main():
    ap = argparse.ArgumentParser(description="argument check of tarnwick-capture")
    ap.add_argument("--capture", required=True)
    args = ap.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="tarnwick capture ") as work:
        for i, (option, value, accepted) in enumerate(CASES):
            out = os.path.join(work, "frame-%d.ppm" % i)
            r = subprocess.run([args.capture, "frame", option, value, out], capture_output=True,
                               text=True, timeout=60, stdin=subprocess.DEVNULL)
            lines = r.stderr.splitlines()
            try:
                if accepted:
                    check(r.returncode == 0 and os.path.isfile(out),
                          "status %d: %s" % (r.returncode, r.stderr.strip()))
                else:
                    check(r.returncode == 2 and len(lines) == 1 and
                          lines[0].startswith("usage: tarnwick-capture frame"),
                          "status %d, stderr %r" % (r.returncode, r.stderr))
                    check(not os.path.exists(out), "a picture was written")
            except Failure as e:
                failures.append("%s %s: %s" % (option, value, e))
    if failures:
        print("FAIL capture args:\n  %s" % "\n  ".join(failures))
        return 1
    print("ok capture args (%d values)" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
