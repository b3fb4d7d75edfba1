#!/usr/bin/env python3
"""How often a person sees the trail: the share of shown frames that carry it
while the pointer moves steadily, on each desktop.

usage: trail_share.py --build DIR [--shots N] [--desktops NAME,...] [--rounds R]
                      [--against VAR=VALUE]

Desktops: x11 (a private Xvnc, no compositor), picom (the same with picom
compositing it), xwayland and wayland (weston's X11 backend in an Xvnc, the
program on its XWayland or on native Wayland). On each, the program runs,
xdotool moves the pointer to and fro along a row of the sky at 125 steps a
second of 16 pixels each (a 125 Hz mouse moving 2000 pixels a second), and
N screenshots of the X server's screen (what the compositor, if any, shows)
are taken meanwhile. A screenshot carries the trail when the cursor's grey
spreads 30 pixels or more along the row (the cursor alone is 22 wide; one
16-pixel step within the last two frames makes it 37 or more). The frame
rate is read off the program's own counter in the same screenshots. Prints
each desktop's share and median frame rate. With --against, each round runs
the program a second time with that environment variable set, so that the
two can be compared in interleaved rounds.

This is a measurement, not a test: the share depends on the machine's load
and on each compositor's clock.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "floor"))
import run_e2e as e2e  # noqa: E402  (the end-to-end script's servers and screenshots)
import measure  # noqa: E402  (the frame-rate text's digits)

DESKTOPS = ("x11", "picom", "xwayland", "wayland")
STEP, PERIOD = 16, "0.008"


def sample(s, templates, x0, y0, shots):
    """Moves the pointer steadily along the sky's row y0 + 90 and takes
    `shots` screenshots: (shots with the trail, shots, frame rates read)."""
    y = y0 + 90
    moves = e2e.sweep_args(y, x0 + 80, x0 + 560, STEP, PERIOD)
    mover = subprocess.Popen(["xdotool"] + moves * 200, env=s.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, preexec_fn=e2e._die_with_parent)
    with_trail, taken, rates = 0, 0, []
    try:
        time.sleep(0.3)
        for _ in range(shots):
            check_alive(s)
            shot = s.screenshot()
            taken += 1
            if shot.grey_extent(y, 31, x0 + 40, x0 + 620) >= 30:
                with_trail += 1
            rate = measure.read_counter(
                lambda x, y: shot.rgb(x0 + x, y0 + y) == (255, 255, 255), templates)
            if rate:
                rates.append(rate)
    finally:
        mover.kill()
        mover.wait()
    return with_trail, taken, rates


def check_alive(s):
    if s.prog.poll() is not None:
        raise RuntimeError("the program ended: %s" % s.stderr_text())


def measure_desktop(name, binary, templates, shots, work, extra_env):
    s = e2e.Session(binary, work)
    helpers = []
    try:
        s.start_server()
        s.env.update(extra_env)
        if name in ("x11", "picom"):
            if name == "picom":
                helpers.append(subprocess.Popen(
                    ["picom", "--backend", "xrender", "--no-fading-openclose"], env=s.env,
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, preexec_fn=e2e._die_with_parent))
                time.sleep(1.0)
            s.start_program()
            x0 = y0 = 0
        else:
            w = e2e.Weston(s, "x11", xwayland=name == "xwayland")
            helpers.append(w.proc)
            w.sync_pointer()
            e2e.start_in(s, w.program_env(native=name == "wayland"))
            k, x0, y0 = e2e.fit(e2e.DESKTOP)
            e2e.wait_frame_on_screen(s, k, x0, y0)
        time.sleep(1.5)  # the counter has counted a whole second
        return sample(s, templates, x0, y0, shots)
    finally:
        s.close()
        for h in helpers:
            e2e.stop(h, 3)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", required=True)
    ap.add_argument("--shots", type=int, default=100)
    ap.add_argument("--desktops", default=",".join(DESKTOPS))
    ap.add_argument("--rounds", type=int, default=1)
    ap.add_argument("--against", help="VAR=VALUE: each round also with this in the environment")
    a = ap.parse_args()
    variants = [("plain", {})]
    if a.against:
        var, _, value = a.against.partition("=")
        variants.append((a.against, {var: value}))
    build = os.path.abspath(a.build)
    binary = os.path.join(build, "tarnwick")
    wanted = a.desktops.split(",")
    for name in wanted:
        if name not in DESKTOPS:
            ap.error("no desktop %r (%s)" % (name, ", ".join(DESKTOPS)))
    for tool, need in (("picom", "picom"), ("weston", "xwayland"), ("weston", "wayland")):
        if need in wanted and shutil.which(tool) is None:
            print("%s: %s is not installed, left out" % (need, tool))
            wanted.remove(need)
    totals = {}
    with tempfile.TemporaryDirectory(prefix="tarnwick-trail-") as work:
        templates = measure.digit_templates(os.path.join(build, "tarnwick-capture"), work)
        for r in range(a.rounds):
            for name in wanted:
                for label, extra in variants:
                    d = tempfile.mkdtemp(dir=work)
                    trail, taken, rates = measure_desktop(name, binary, templates, a.shots, d,
                                                          extra)
                    t = totals.setdefault((name, label), [0, 0, []])
                    t[0] += trail
                    t[1] += taken
                    t[2] += rates
                    print("round %d %-9s %-22s %3d of %3d with the trail (%2.0f%%), %s fps" % (
                        r + 1, name, label, trail, taken, 100.0 * trail / max(taken, 1),
                        "%.0f" % statistics.median(rates) if rates else "?"), flush=True)
        print("all rounds:")
        for (name, label), (trail, taken, rates) in totals.items():
            print("%-9s %-22s %4d of %4d shown frames with the trail (%2.0f%%), median %s fps" % (
                name, label, trail, taken, 100.0 * trail / max(taken, 1),
                "%.0f" % statistics.median(rates) if rates else "?"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
