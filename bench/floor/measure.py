#!/usr/bin/env python3
"""The program against its floors, in interleaved rounds on one private Xvnc.

usage: measure.py --build DIR [--rounds N] [--seconds S] [--wine WINE_RUN]

Starts Xvnc (display chosen by the server), the program on it, and then in
each round: lets the program run S seconds and reads its frame-rate text off
the screen once a second (a 90 x 20 grab of the top-left corner, the
program itself untouched), then stops it (SIGSTOP) and runs tarnwick-floor
for one round of S seconds a loop on the same display, the program's window
under the floor's. CPU per frame comes from the kernel's run times of the
program's threads and of the X server over the program's seconds. Prints
each round and the medians with their ratios.

With --wine, the Windows build (DIR/tarnwick.exe, DIR/tarnwick-floor.exe)
runs through that wine-run.sh, WINEPREFIX as set (or a prefix under /tmp).
"""

import argparse
import ctypes
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

_libc = ctypes.CDLL("libc.so.6", use_errno=True)


def die_with_parent():
    _libc.prctl(1, signal.SIGTERM, 0, 0, 0)


def start_xvnc(workdir):
    rfd, wfd = os.pipe()
    p = subprocess.Popen(["Xvnc", "-displayfd", str(wfd), "-geometry", "1024x768", "-depth",
                          "24", "-SecurityTypes", "None", "-localhost", "-nolisten", "tcp",
                          "-rfbport", "-1", "-rfbunixpath", os.path.join(workdir, "vnc.socket")],
                         pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                         stderr=open(os.path.join(workdir, "xvnc.log"), "w"),
                         preexec_fn=die_with_parent)
    os.close(wfd)
    got = b""
    while not got.endswith(b"\n"):
        chunk = os.read(rfd, 32)
        if not chunk:
            break
        got += chunk
    os.close(rfd)
    return p, ":" + got.decode().strip()


def run_ns(pid):
    """Nanoseconds all threads of a process have run."""
    total = 0
    try:
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, t)) as f:
                total += int(f.read().split()[0])
    except OSError:
        pass
    return total


def descendants(pid):
    kids = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            if ppid == pid:
                kids.append(int(d))
    out = list(kids)
    for k in kids:
        out += descendants(k)
    return out


# --- reading the frame-rate text -------------------------------------------

def read_ppm(path):
    data = open(path, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():]


def digit_templates(capture, workdir):
    """The white pixels of each digit of the program's font as it draws the
    frame-rate text at (4, 4): from two frames made by the capture tool with
    the text 1234567890 over different backgrounds."""
    shots = []
    for phase in ("0", "37"):
        out = os.path.join(workdir, "digits%s.ppm" % phase)
        subprocess.run([capture, "frame", "--phase", phase, "--fps", "1234567890",
                        "--format", "ppm", out], check=True)
        shots.append(read_ppm(out))
    templates = {}
    for i, d in enumerate("1234567890"):
        cells = []
        for dy in range(16):
            for dx in range(8):
                x, y = 4 + 8 * i + dx, 4 + dy
                if all(s[2][(y * s[0] + x) * 3:(y * s[0] + x) * 3 + 3] == b"\xff\xff\xff"
                       for s in shots):
                    cells.append((dx, dy))
        templates[d] = cells
    return templates


class Screen:
    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                       ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.d = self.x11.XOpenDisplay(display.encode())
        self.root = self.x11.XDefaultRootWindow(self.d)

    def grab(self, w, h):
        img = self.x11.XGetImage(self.d, self.root, 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            return None
        px = [[self.x11.XGetPixel(img, x, y) & 0xFFFFFF for x in range(w)] for y in range(h)]
        self.x11.XFree(ctypes.c_void_p(img))  # the image record; its data is small
        return px


def read_fps(screen, templates):
    px = screen.grab(4 + 8 * 8, 21)
    if px is None:
        return None
    return read_counter(lambda x, y: px[y][x] == 0xFFFFFF, templates)


def read_counter(white, templates):
    """The frame-rate text at (4, 4) of a frame whose pixel (x, y) is
    white where `white(x, y)`; None where no digit is found."""
    digits = ""
    for i in range(7):
        best = None
        for d, cells in templates.items():
            if all(white(4 + 8 * i + dx, 4 + dy) for dx, dy in cells):
                if best is None or len(cells) > len(templates[best]):
                    best = d
        if best is None:
            break
        digits += best
    return int(digits) if digits else None


# --- the rounds ------------------------------------------------------------

def floor_round(cmd, env, seconds, server_pid):
    args = cmd + ["--rounds", "1", "--seconds", str(seconds)]
    if server_pid:
        args += ["--server-pid", str(server_pid)]
    r = subprocess.run(args, env=env, capture_output=True, text=True, timeout=120)
    line = next((l for l in r.stdout.splitlines() if l.startswith("round 1:")), "")
    out = {}
    for m in re.finditer(r"([\w-]+) (\d+) fps (\d+) us(?: \(server (\d+) us\))?", line):
        out[m.group(1)] = (int(m.group(2)), int(m.group(3)),
                           int(m.group(4)) if m.group(4) else None)
    if not out:
        print("floor gave: %r %r" % (r.stdout, r.stderr), file=sys.stderr)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--seconds", type=int, default=3)
    ap.add_argument("--wine")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    with tempfile.TemporaryDirectory(prefix="tarnwick-measure-") as work:
        capture = os.path.join(build, "tarnwick-capture")
        if a.wine:  # the host build beside it makes the digits
            capture = os.path.join(os.path.dirname(build), "build", "tarnwick-capture")
        templates = digit_templates(capture, work)
        xvnc, display = start_xvnc(work)
        env = dict(os.environ, DISPLAY=display)
        for v in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            env.pop(v, None)
        # A fresh Xvnc spends several times the time on every put while in
        # the first 640x480 mode it is ever asked for; once it has been in
        # that mode before, it does not.
        subprocess.run(["xrandr", "-s", "640x480"], env=env, check=True)
        subprocess.run(["xrandr", "-s", "1024x768"], env=env, check=True)
        if a.wine:
            env.setdefault("WINEPREFIX", os.path.join(tempfile.gettempdir(), "tarnwick-measure-wine"))
            prog_cmd = [a.wine, os.path.join(build, "tarnwick.exe")]
            floor_cmd = [a.wine, os.path.join(build, "tarnwick-floor.exe")]
        else:
            prog_cmd = [os.path.join(build, "tarnwick")]
            floor_cmd = [os.path.join(build, "tarnwick-floor")]
        prog = subprocess.Popen(prog_cmd, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=die_with_parent)
        screen = Screen(display)
        try:
            deadline = time.monotonic() + 60
            while read_fps(screen, templates) in (None, 0):
                if time.monotonic() > deadline or prog.poll() is not None:
                    sys.exit("measure.py: the program shows no frame rate")
                time.sleep(0.5)
            subprocess.run(["xdotool", "mousemove", "320", "240"], env=env)
            pids = [prog.pid] + descendants(prog.pid)
            rows = []
            for r in range(a.rounds):
                for p in pids:
                    os.kill(p, signal.SIGCONT)
                time.sleep(1.5)  # a whole second counted since it went on
                c0 = sum(run_ns(p) for p in pids)
                s0 = run_ns(xvnc.pid)
                t0 = time.monotonic()
                readings = []
                for _ in range(a.seconds):
                    time.sleep(1)
                    v = read_fps(screen, templates)
                    if v:
                        readings.append(v)
                t = time.monotonic() - t0
                cpu = sum(run_ns(p) for p in pids) - c0
                srv = run_ns(xvnc.pid) - s0
                for p in reversed(pids):
                    os.kill(p, signal.SIGSTOP)
                fps = statistics.median(readings) if readings else 0
                frames = max(fps * t, 1)
                fl = floor_round(floor_cmd, env, a.seconds, None if a.wine else xvnc.pid)
                row = {"program": (fps, cpu / 1e3 / frames, srv / 1e3 / frames)}
                row.update(fl)
                rows.append(row)
                print("round %d: " % (r + 1) + "  ".join(
                    "%s %d fps %d us%s" % (k, v[0], v[1], "" if v[2] is None else
                                           " (server %d us)" % v[2])
                    for k, v in row.items()), flush=True)
        finally:
            for p in [prog.pid] + descendants(prog.pid):
                try:
                    os.kill(p, signal.SIGCONT)
                except OSError:
                    pass
            prog.terminate()
            try:
                prog.wait(5)
            except subprocess.TimeoutExpired:
                prog.kill()
            xvnc.terminate()
            xvnc.wait()
        keys = [k for k in rows[0]]
        med = {k: tuple(statistics.median(r[k][i] for r in rows if k in r and r[k][i] is not None)
                        if any(k in r and r[k][i] is not None for r in rows) else None
                        for i in range(3)) for k in keys}
        print("median of %d rounds:" % len(rows))
        for k in keys:
            fps, cpu, srv = med[k]
            print("  %-10s %5.0f fps  %4.0f us CPU a frame%s" % (
                k, fps, cpu, "" if srv is None else "  + %.0f us X server" % srv))
        p = med["program"][0]
        for k in keys[1:]:
            if med[k][0]:
                print("  program/%s %.2f" % (k, p / med[k][0]))


if __name__ == "__main__":
    main()
