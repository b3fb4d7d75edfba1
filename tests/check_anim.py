#!/usr/bin/env python3
"""Checks tarnwick-capture's animation against its single frames.

usage: check_anim.py --capture PATH

Makes a short full-size animation with --list, and for every picture of it
the frame of the same state (phase, pointer, Trail(1), counter) with the
frame verb. Each picture, as a viewer shows it (every picture drawn over
the ones before: ImageMagick's -coalesce), must match its frame up to the
palette's rounding: no pixel of an earlier picture may be left standing.
Also checks the file: a looping GIF of that many pictures with that delay.
Exits 0 on success, 1 on failure, 77 (skipped) without ImageMagick.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from checks import SKIP, Failure, check  # noqa: E402

# Options of the short animation; the counter then reads 3 * 100 / 4 = 75.
FRAMES, EVERY, DELAY, FPS = 5, 3, 4, 75


def run(args, **kw):
    r = subprocess.run(args, capture_output=True, text=True, timeout=120,
                       stdin=subprocess.DEVNULL, **kw)
    check(r.returncode == 0, "%s: %s" % (" ".join(args), (r.stderr or r.stdout).strip()))
    return r.stdout


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    check(m, "%s is not an 8-bit PPM" % path)
    w, h = int(m.group(1)), int(m.group(2))
    pixels = data[m.end():m.end() + 3 * w * h]
    check(len(pixels) == 3 * w * h, "%s is short" % path)
    return w, h, pixels


def main():
    ap = argparse.ArgumentParser(description="animation check of tarnwick-capture")
    ap.add_argument("--capture", required=True)
    args = ap.parse_args()
    convert, identify = shutil.which("convert"), shutil.which("identify")
    if not convert or not identify:
        print("SKIP anim: ImageMagick is not installed")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="tarnwick anim ") as work:
        try:
            gif = os.path.join(work, "anim.gif")
            listing = run([args.capture, "anim", gif, "--list", "--scale", "1",
                           "--frames", str(FRAMES), "--every", str(EVERY),
                           "--delay", str(DELAY)])
            states = re.findall(r"^frame (\d+) phase (-?\d+) mouse (-?\d+,-?\d+) "
                                r"trail (-?\d+,-?\d+)$", listing, re.M)
            check(len(states) == FRAMES, "--list printed %d pictures, not %d:\n%s"
                  % (len(states), FRAMES, listing))
            check([int(s[1]) for s in states] == [EVERY * k for k in range(FRAMES)],
                  "the phases are %s" % [s[1] for s in states])

            info = run([identify, "-format", "%W %H %T\n", gif]).split("\n")
            info = [l for l in info if l]
            check(len(info) == FRAMES, "the GIF has %d pictures" % len(info))
            check(all(l == "640 480 %d" % DELAY for l in info), "pictures: %s" % info)
            with open(gif, "rb") as f:
                check(b"NETSCAPE2.0\x03\x01\x00\x00" in f.read(), "the GIF does not loop")

            run([convert, gif, "-coalesce", os.path.join(work, "shown-%d.ppm")])
            for k, phase, mouse, trail in states:
                frame = os.path.join(work, "frame-%s.ppm" % k)
                run([args.capture, "frame", "--phase", phase, "--mouse", mouse,
                     "--trail", trail, "--fps", str(FPS), frame])
                w, h, want = read_ppm(frame)
                sw, sh, got = read_ppm(os.path.join(work, "shown-%s.ppm" % k))
                check((sw, sh) == (w, h), "picture %s is %dx%d" % (k, sw, sh))
                # A colour off by more than this is no palette rounding.
                far = sum(1 for i in range(0, len(want), 3)
                          if max(abs(want[i + c] - got[i + c]) for c in range(3)) > 48)
                total = 0
                for a, b in zip(want, got):
                    total += abs(a - b)
                mean = total / len(want)
                check(far <= w * h // 2000 and mean < 4.0,
                      "picture %s: %d pixels far from the frame, mean difference %.2f"
                      % (k, far, mean))
        except Failure as e:
            print("FAIL anim: %s" % e)
            return 1
    print("ok anim")
    return 0


if __name__ == "__main__":
    sys.exit(main())
