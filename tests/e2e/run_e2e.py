#!/usr/bin/env python3
"""Drives the real program on a private X server.

usage: run_e2e.py --binary PATH --case NAME [--no-shm] [--shm-check PATH] [--floor PATH]
                  [--grab-pause PATH] [--emulator COMMAND]
       run_e2e.py --list

Each case starts its own Xvnc at 1024x768 (display number chosen by the
server, no VNC port, local clients only; with --no-shm without the MIT-SHM
extension, so that the program presents through SDL's window surface
instead of its shared-memory images), runs the program on it, moves and
clicks the pointer with xdotool and reads the screen with xrandr, xwininfo
and screenshots. The programs of a cross build run through --emulator
(qemu-aarch64 -L TREE, as CTest runs its tests). Exits 0 on success, 1 on
failure, 77 (skipped) when Xvnc is not installed. Every server and program
it starts is ended however the case ends, and dies with this script if it
is killed.
"""

import argparse
import ctypes
import difflib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from checks import SKIP, Failure, check


class Skip(Exception):
    """The case cannot run here; the reason is its message."""

DESKTOP = (1024, 768)

# Xorg with the dummy driver: outputs DUMMY0, DUMMY1, ... that RandR drives
# as monitors, with room for several of them side by side.
XORG_DUMMY = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "mon"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
  Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "mon"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768" "640x480"
    Virtual 4096 2160
  EndSubSection
EndSection
"""
DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"


def stop(p, grace):
    """Ends process `p` if it still runs: SIGTERM, then SIGKILL after
    `grace` seconds."""
    if p is None or p.poll() is not None:
        return
    p.terminate()
    try:
        p.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()


_libc = ctypes.CDLL("libc.so.6", use_errno=True)


def _die_with_parent():
    # PR_SET_PDEATHSIG: the child gets SIGTERM when this script goes away.
    _libc.prctl(1, signal.SIGTERM, 0, 0, 0)


def write_launcher(path, cmd):
    """A shell script at `path` that runs the command `cmd` (a list) with
    the script's own arguments after it, for a Session, which starts its
    program by one path; returns `path`."""
    with open(path, "w") as f:
        f.write('#!/bin/sh\nexec %s "$@"\n' % " ".join(shlex.quote(a) for a in cmd))
    os.chmod(path, 0o755)
    return path


class Session:
    """One Xvnc and, optionally, one run of the program on it."""

    # shm: whether the server has MIT-SHM and the program must present
    # through it (True) or without shared memory (False); None: a server
    # with MIT-SHM and no check of the present (a program that is not ours
    # alone, such as Wine).
    # emulated: the program runs under qemu-user, which adds a line of its
    # own to stderr when the program dies by a signal (without_emulator_line).
    def __init__(self, binary, workdir, shm=None, shm_check=None, floor=None, emulated=False):
        self.binary = binary
        self.emulated = emulated
        self.floor = floor
        self.workdir = workdir
        self.shm = shm
        self.shm_check = shm_check
        self.xvnc = None
        self.prog = None
        self.display = None
        self.env = None
        self.prog_err = None

    def start_server(self, server="Xvnc", size=DESKTOP):
        """Xvnc (which can switch to 640x480) or Xvfb (one mode only) at
        `size`, or Xorg with the dummy driver's monitors (XORG_DUMMY), one
        of them lit at 1024x768. Each picks a free display number itself
        and writes it to a pipe that this reads. Raises Skip where the
        server is not installed, or Xorg cannot start a dummy server."""
        if server == "Xorg":
            if shutil.which("Xorg") is None or not os.path.exists(DUMMY_DRIVER):
                raise Skip("Xorg with the dummy driver is not installed (Debian packages "
                           "xserver-xorg-core and xserver-xorg-video-dummy)")
            if os.geteuid() != 0:
                raise Skip("Xorg without a graphics card starts only for root")
        elif shutil.which(server) is None:
            raise Skip("%s is not installed (Debian package %s)" % (
                server, {"Xvnc": "tigervnc-standalone-server", "Xvfb": "xvfb"}[server]))
        rfd, wfd = os.pipe()
        log = open(os.path.join(self.workdir, "xserver.log"), "w")
        if server == "Xvnc":
            # No VNC port; TigerVNC 1.13 and later refuse to start with no
            # way in at all, so VNC gets a socket of its own in the workdir.
            cmd = ["Xvnc", "-displayfd", str(wfd), "-geometry", "%dx%d" % size,
                   "-depth", "24", "-SecurityTypes", "None", "-localhost",
                   "-nolisten", "tcp", "-rfbport", "-1",
                   "-rfbunixpath", os.path.join(self.workdir, "vnc.socket")]
        elif server == "Xorg":
            conf = os.path.join(self.workdir, "dummy.conf")
            with open(conf, "w") as f:
                f.write(XORG_DUMMY)
            confdir = os.path.join(self.workdir, "xorg.conf.d")  # none of the host's
            os.makedirs(confdir, exist_ok=True)
            cmd = ["Xorg", "-displayfd", str(wfd), "-config", conf, "-configdir", confdir,
                   "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts", "vt63",
                   "-logfile", os.path.join(self.workdir, "xorg.log")]
        else:
            # -noreset: Xvfb otherwise resets when its last client leaves
            # (the script's own xrandr or xdotool), and a program that
            # connects meanwhile is refused.
            cmd = ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % size,
                   "-noreset", "-nolisten", "tcp"]
        if self.shm is False:
            cmd += ["-extension", "MIT-SHM"]
        self.xvnc = subprocess.Popen(
            cmd, pass_fds=(wfd,), stdin=subprocess.DEVNULL, stdout=log,
            stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        os.close(wfd)
        got = b""
        deadline = time.monotonic() + 10
        os.set_blocking(rfd, False)
        while not got.endswith(b"\n"):
            check(time.monotonic() < deadline, "%s did not report its display" % server)
            check(self.xvnc.poll() is None, "%s exited at start-up" % server)
            try:
                chunk = os.read(rfd, 32)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            if not chunk:
                break
            got += chunk
        os.close(rfd)
        self.display = ":" + got.decode().strip()
        self.env = dict(os.environ)
        self.env["DISPLAY"] = self.display
        for var in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"):
            self.env.pop(var, None)

    def x(self, *cmd):
        r = subprocess.run(list(cmd), env=self.env, capture_output=True, text=True,
                           timeout=10)
        check(r.returncode == 0, "%s failed: %s" % (" ".join(cmd), r.stderr.strip()))
        return r.stdout

    def start_program(self, preexec=None, screen=(640, 480), window=None):
        if self.prog_err is not None:
            self.prog_err.close()
        self.prog_err = open(os.path.join(self.workdir, "tarnwick.err"), "w+")
        self.prog = subprocess.Popen([self.binary], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.prog_err,
                                     preexec_fn=preexec or _die_with_parent)
        # Up once the screen is at `screen`, the window mapped covering it
        # (or at the size `window`), and frames flow.
        window = window or screen
        deadline = time.monotonic() + 15
        while True:
            check(self.prog.poll() is None,
                  "the program exited at start-up with %s: %s"
                  % (self.prog.returncode, self.stderr_text()))
            geo = self.window_geometry()
            if geo is not None and geo[4] == "IsViewable" and self.screen_size() == screen \
                    and geo[2:4] == window:
                break
            check(time.monotonic() < deadline,
                  "the window did not appear at %dx%d on a %dx%d screen" % (window + screen))
            time.sleep(0.05)
        time.sleep(0.3)
        if self.shm is not None:
            self.check_present_path()

    def check_present_path(self):
        """The program presents through its two shared-memory images where the
        server has MIT-SHM, and shares no memory with a server without it."""
        with open("/proc/%d/maps" % self.prog.pid) as f:
            shared = sum(1 for line in f if "/SYSV" in line)
        if self.shm:
            check(shared >= 2, "%d shared-memory segments mapped, not the present's two"
                  % shared)
        else:
            check(shared == 0, "%d shared-memory segments mapped without MIT-SHM" % shared)

    def stderr_text(self):
        if self.prog_err is None:
            return ""
        self.prog_err.flush()
        self.prog_err.seek(0)
        return self.prog_err.read().strip()

    def screen_size(self):
        out = self.x("xrandr", "--current")
        m = re.search(r"current (\d+) x (\d+)", out)
        check(m is not None, "xrandr gave no current size")
        return int(m.group(1)), int(m.group(2))

    def window_geometry(self):
        """(x, y, width, height, map state) of the window "Tarnwick", or None."""
        r = subprocess.run(["xwininfo", "-name", "Tarnwick"], env=self.env,
                           capture_output=True, text=True, timeout=10)
        if r.returncode != 0:
            return None
        f = {}
        for key, pat in (("x", r"Absolute upper-left X:\s+(-?\d+)"),
                         ("y", r"Absolute upper-left Y:\s+(-?\d+)"),
                         ("w", r"Width:\s+(\d+)"), ("h", r"Height:\s+(\d+)"),
                         ("map", r"Map State:\s+(\w+)")):
            m = re.search(pat, r.stdout)
            if m is None:
                return None
            f[key] = m.group(1)
        return int(f["x"]), int(f["y"]), int(f["w"]), int(f["h"]), f["map"]

    def screenshot(self):
        """The screen as (width, height, bytes of RGB rows)."""
        w, h = self.screen_size()
        r = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                           env=self.env, capture_output=True, timeout=20)
        check(r.returncode == 0, "import failed: %s" % r.stderr.decode(errors="replace"))
        check(len(r.stdout) == w * h * 3, "screenshot of %d bytes for %dx%d"
              % (len(r.stdout), w, h))
        return Shot(w, h, r.stdout)

    def wait_exit(self, seconds):
        try:
            return self.prog.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        for p in (self.prog, self.xvnc):
            stop(p, 3)


class Shot:
    def __init__(self, w, h, data):
        self.w, self.h, self.data = w, h, data

    def rgb(self, x, y):
        i = (y * self.w + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def cursor_pixel(self, x, y):
        # The program's cursor is shaded in the exact greys 50, 60, ..., 250;
        # the photograph is seldom exactly grey, the wave's bands are black
        # and the frame-rate text white.
        if not (0 <= x < self.w and 0 <= y < self.h):
            return False
        r, g, b = self.rgb(x, y)
        return r == g == b and 50 <= r <= 250 and r % 10 == 0

    def cursor_count(self, x0, y0, w, h):
        return sum(self.cursor_pixel(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w))

    def grey_extent(self, y0, h, x0=0, x1=None):
        """Width of the widest run of columns (gaps of up to 4 bridged) that
        hold at least two cursor pixels between rows y0 and y0 + h."""
        x1 = self.w if x1 is None else x1
        cols = [x for x in range(x0, x1)
                if sum(self.cursor_pixel(x, y) for y in range(y0, y0 + h)) >= 2]
        best, start, prev = 0, None, None
        for x in cols:
            if prev is None or x - prev > 5:
                start = x
            prev = x
            best = max(best, x - start + 1)
        return best


def sweep_args(y, x_from, x_to, step, pause):
    """xdotool arguments that move the pointer along a row, pausing between."""
    args = []
    xs = list(range(x_from, x_to + 1, step))
    for x in xs + xs[::-1]:
        args += ["mousemove", str(x), str(y), "sleep", pause]
    return args


def settle(s, x, y):
    s.x("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.4)


# --- the system pointer, through the XFIXES extension ---------------------

class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class _ClientMessage(ctypes.Structure):
    # XClientMessageEvent, padded to the size of an XEvent (24 longs).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


def _xlibs():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.POINTER(_ClientMessage)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xfixes = ctypes.CDLL("libXfixes.so.3")
    xfixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    return x11, xfixes


def pointer_pixels(s):
    """How many pixels of the pointer's current image are not transparent."""
    try:
        x11, xfixes = _xlibs()
    except OSError as e:
        raise Failure("cannot load the X libraries to read the pointer: %s" % e)
    d = x11.XOpenDisplay(s.display.encode())
    check(d, "cannot open %s to read the pointer" % s.display)
    try:
        ev, err = ctypes.c_int(), ctypes.c_int()
        check(xfixes.XFixesQueryExtension(d, ctypes.byref(ev), ctypes.byref(err)),
              "the server has no XFIXES")
        img = xfixes.XFixesGetCursorImage(d)
        check(bool(img), "no pointer image")
        im = img.contents
        shown = sum(1 for i in range(im.width * im.height) if im.pixels[i] >> 24 & 0xFF)
        x11.XFree(img)
        return shown
    finally:
        x11.XCloseDisplay(d)


def request_close(s):
    """Asks the window to close as a window manager does: a WM_DELETE_WINDOW
    message of the WM_PROTOCOLS kind."""
    out = s.x("xwininfo", "-name", "Tarnwick")
    m = re.search(r"Window id: (0x[0-9a-fA-F]+)", out)
    check(m is not None, "xwininfo gave no window id")
    x11, _ = _xlibs()
    d = x11.XOpenDisplay(s.display.encode())
    check(d, "cannot open %s to send the close request" % s.display)
    try:
        e = _ClientMessage()
        e.type = 33  # ClientMessage
        e.send_event = 1
        e.window = int(m.group(1), 16)
        e.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
        e.format = 32
        e.l[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        e.l[1] = 0  # CurrentTime
        check(x11.XSendEvent(d, e.window, 0, 0, ctypes.byref(e)) != 0, "XSendEvent failed")
        x11.XSync(d, 0)
    finally:
        x11.XCloseDisplay(d)


# --- cases -----------------------------------------------------------------

def case_layout(s):
    s.start_program()
    check(s.screen_size() == (640, 480), "screen is %dx%d, not 640x480" % s.screen_size())
    geo = s.window_geometry()
    check(geo[:4] == (0, 0, 640, 480), "window at %s, not 640x480 at (0, 0)" % (geo[:4],))

    for tip in ((320, 240), (150, 330)):
        settle(s, *tip)
        shot = s.screenshot()
        x, y = tip
        check(shot.cursor_pixel(x, y), "no cursor pixel at the pointer %s: %s"
              % (tip, shot.rgb(x, y)))
        here = shot.cursor_count(x, y, 22, 31)
        left = shot.cursor_count(x - 24, y, 22, 31)
        above = shot.cursor_count(x, y - 33, 22, 31)
        check(here >= 150, "only %d cursor pixels below and right of %s" % (here, tip))
        check(left < 40 and above < 40,
              "cursor pixels away from the tip %s: %d left, %d above" % (tip, left, above))

    # Black bands: strips moved down leave black at the top, strips moved up
    # at the bottom. Look at one column per strip, off the text and cursor.
    top = bottom = 0
    for i in range(30, 160):
        cx = 4 * i + 1
        if all(shot.rgb(cx, yy) == (0, 0, 0) for yy in range(0, 5)):
            top += 1
        if all(shot.rgb(cx, yy) == (0, 0, 0) for yy in range(475, 480)):
            bottom += 1
    check(top >= 20 and bottom >= 20,
          "black bands: %d strips black at the top, %d at the bottom" % (top, bottom))
    check(s.prog.poll() is None, "the program ended")


def trail_extent(s, y, shots=8):
    """The widest spread of cursor pixels along row y over a few screenshots
    taken while the pointer sweeps quickly along that row."""
    mover = subprocess.Popen(["xdotool"] + sweep_args(y, 80, 560, 8, "0.001") * 3,
                             env=s.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
    try:
        time.sleep(0.05)
        widest = 0
        for _ in range(shots):
            if mover.poll() is not None:
                break
            widest = max(widest, s.screenshot().grey_extent(y, 31, 40, 620))
        print("cursor spread along row %d: %d px" % (y, widest))
        return widest
    finally:
        if mover.poll() is None:
            mover.kill()
        mover.wait()


def case_trail(s):
    s.start_program()
    y = 90  # through the sky, clear of the text and of grey buildings
    with_trail = trail_extent(s, y)
    check(with_trail >= 30, "no trail while moving (cursor spread %d px)" % with_trail)

    settle(s, 300, y)
    s.x("xdotool", "click", "3")
    time.sleep(0.2)
    no_trail = trail_extent(s, y)
    check(no_trail <= 24, "a trail after the right click (spread %d px)" % no_trail)

    # Keys do nothing: still running, still at 640x480, still no trail.
    settle(s, 300, y)
    s.x("xdotool", "key", "a", "Escape", "q", "space", "Return", "ctrl+c", "F1")
    time.sleep(0.3)
    check(s.prog.poll() is None, "the program ended on a key")
    check(s.screen_size() == (640, 480), "a key changed the screen size")
    no_trail = trail_extent(s, y)
    check(no_trail <= 24, "a key turned the trail back on (spread %d px)" % no_trail)

    settle(s, 300, y)
    s.x("xdotool", "click", "3")
    time.sleep(0.2)
    again = trail_extent(s, y)
    check(again >= 30, "no trail after the second right click (spread %d px)" % again)
    check(s.prog.poll() is None, "the program ended on a right click")


def expect_clean_exit(s, how):
    status = s.wait_exit(2.0)
    check(status is not None, "still running two seconds after the %s" % how)
    check(status == 0, "exit status %s after the %s: %s" % (status, how, s.stderr_text()))
    # The server has the mode back by the time the program's last request
    # is through; allow it a moment to be seen.
    deadline = time.monotonic() + 2
    while s.screen_size() != DESKTOP and time.monotonic() < deadline:
        time.sleep(0.05)
    check(s.screen_size() == DESKTOP, "screen left at %dx%d after the %s"
          % (s.screen_size() + (how,)))


def case_left_click(s):
    s.start_program()
    settle(s, 200, 200)
    s.x("xdotool", "click", "1")
    expect_clean_exit(s, "left click")


def case_sigterm(s):
    s.start_program()
    s.prog.send_signal(signal.SIGTERM)
    expect_clean_exit(s, "SIGTERM")


def expect_desktop_back(s, how, leave):
    """Ends the program with `leave` while the pointer is over its window,
    then checks the screen size and the system pointer are back."""
    s.start_program()
    settle(s, 200, 200)
    check(pointer_pixels(s) == 0, "the system pointer shows over the window")
    leave()
    expect_clean_exit(s, how)
    deadline = time.monotonic() + 2
    while pointer_pixels(s) == 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    check(pointer_pixels(s) > 0, "the system pointer is still hidden after the %s" % how)


def unignore(sig):
    """A program keeps ignoring a signal that its starter ignored (a shell
    does that for SIGINT of background jobs, nohup for SIGHUP); catching it
    here instead lets the program start with the default disposition, however
    this script was started."""
    signal.signal(sig, lambda *_: sys.exit(1))


def case_sigint(s):
    unignore(signal.SIGINT)
    expect_desktop_back(s, "SIGINT", lambda: s.prog.send_signal(signal.SIGINT))


def case_sighup(s):
    unignore(signal.SIGHUP)
    expect_desktop_back(s, "SIGHUP", lambda: s.prog.send_signal(signal.SIGHUP))


def case_close_request(s):
    expect_desktop_back(s, "close request", lambda: request_close(s))


def wait_screen(s, size, seconds):
    """Polls the screen size until it is `size`; the last size seen."""
    deadline = time.monotonic() + seconds
    while True:
        now = s.screen_size()
        if now == size or time.monotonic() >= deadline:
            return now
        time.sleep(0.02)


def wait_stderr_line(s, prefix, seconds):
    """Polls the program's stderr (which its guardian shares) for a line
    that starts with `prefix`; all the lines seen."""
    deadline = time.monotonic() + seconds
    while True:
        lines = s.stderr_text().splitlines()
        if any(l.startswith(prefix) for l in lines) or time.monotonic() >= deadline:
            return lines
        time.sleep(0.02)


def without_emulator_line(lines, sig):
    """`lines` of stderr without qemu-user's own report of a signal that
    ended the program, "qemu: uncaught target signal 11 (Segmentation
    fault) - core dumped" (qemu writes it however the core limit is set,
    before it ends itself by the same signal). The report must name `sig`;
    any other line of qemu's is left in, for the case to see."""
    report = re.compile(r"qemu: uncaught target signal (\d+) \([^)]*\)( - core dumped)?")
    kept = []
    for line in lines:
        m = report.fullmatch(line)
        if m is not None:
            check(int(m.group(1)) == sig, "qemu reports signal %s, not %d" % (m.group(1), sig))
        else:
            kept.append(line)
    return kept


def _no_core_dump():
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    _die_with_parent()


def run_and_click(s):
    """The next run after a crash: it switches to 640x480 and a left click
    puts the desktop back again."""
    s.start_program()
    settle(s, 200, 200)
    s.x("xdotool", "click", "1")
    expect_clean_exit(s, "left click of the next run")


def crash_case(sig):
    """The program dies by `sig`, which it does not handle: its guardian has
    the screen back at 1024x768 within a second and says so in one line."""
    def run(s):
        s.start_program(preexec=_no_core_dump)
        s.prog.send_signal(sig)
        status = s.wait_exit(5.0)
        check(status == -sig, "exit status %s after signal %d" % (status, sig))
        t0 = time.monotonic()
        now = wait_screen(s, DESKTOP, 1.0)
        check(now == DESKTOP, "screen at %dx%d one second after signal %d" % (now + (sig,)))
        print("screen back %.0f ms after the program's end" % ((time.monotonic() - t0) * 1000))
        want = "tarnwick: ended by signal %d; display restored to %dx%d" % ((sig,) + DESKTOP)
        lines = wait_stderr_line(s, want, 1.0)
        if s.emulated:
            lines = without_emulator_line(lines, sig)
        check(lines == [want], "stderr was %r, not the one line %r" % (lines, want))
        run_and_click(s)
    return run


def case_sigquit(s):
    unignore(signal.SIGQUIT)
    expect_desktop_back(s, "SIGQUIT", lambda: s.prog.send_signal(signal.SIGQUIT))
    check(s.stderr_text() == "", "stderr after SIGQUIT: %r" % s.stderr_text())
    run_and_click(s)


def mode_changed_meanwhile_case(how):
    """Another program sets 800x600 while this one runs; this one is then
    ended by `how` (SIGKILL, a left click or SIGTERM): the screen stays at
    800x600, and one line says so, the guardian's after SIGKILL, the
    program's own way back's (the same words, without how it ended) after
    a click or SIGTERM."""
    def run(s):
        s.start_program()
        s.x("xrandr", "-s", "800x600")
        check(wait_screen(s, (800, 600), 2.0) == (800, 600), "xrandr -s 800x600 did not take")
        end_program(s, how, (200, 200), left_at="800x600")
        time.sleep(0.3)
        check(s.screen_size() == (800, 600),
              "after the %s the screen was changed to %dx%d" % ((how,) + s.screen_size()))
        check(len(s.stderr_text().splitlines()) == 1,
              "a second line after the %s: %r" % (how, s.stderr_text()))
    return run


def case_start_notes(s):
    """With TARNWICK_VERBOSE the start-up says what it chose, a line each:
    the guardian (running, with its pid), the video driver, who switches the
    mode (RandR, and on which monitor) and the present,
    shared memory or, on a server without MIT-SHM, SDL's window surface and
    why; the run goes on as any other, and at its end one line gives each
    part of the frame loop's cost a frame."""
    s.env["TARNWICK_VERBOSE"] = "1"
    s.start_program()
    lines = s.stderr_text().splitlines()
    present = ("tarnwick: present: SDL's window surface (display %s has no MIT-SHM)" % s.display
               if s.shm is False else "tarnwick: present: shared memory")
    check(len(lines) == 4, "stderr was %r" % lines)
    m = re.fullmatch(r"tarnwick: guardian: watching the X display (\S+) \(pid (\d+)\)", lines[0])
    check(m is not None and m.group(1) == s.display, "not the guardian's note: %r" % lines[0])
    with open("/proc/%s/comm" % m.group(2)) as f:
        check(f.read().strip() == "tarnwick-guard", "pid %s is not the guardian" % m.group(2))
    check(lines[1:] == ["tarnwick: video driver: x11 (allowed: x11)",
                        "tarnwick: mode switch: RandR, on the monitor VNC-0 (under the pointer)",
                        present], "stderr was %r" % lines)
    settle(s, 200, 200)
    s.x("xdotool", "click", "1")
    expect_clean_exit(s, "left click")
    after = s.stderr_text().splitlines()
    phase = r" %s [\d.]+ \([\d.]+%s\)"
    loop = (r"tarnwick: the loop, \d+ frames( \(\d+ longer than 50 ms left out\))?, us a frame"
            r" \(the thread's processor time\):" +
            "".join(phase % (p, " with the present's bands" if p == "compose" and s.shm is not False
                             else "")
                    for p in ("pointer", "compose", "present", "pump", "sleep", "the rest")) +
            r"; in all [\d.]+ \([\d.]+\)")
    check(after[:-1] == lines and len(after) == 5 and re.fullmatch(loop, after[-1]) is not None,
          "stderr was %r" % s.stderr_text())


def fit(screen):
    """The frame's whole scale and top-left corner on a screen of that size."""
    k = max(1, min(screen[0] // 640, screen[1] // 480))
    return k, (screen[0] - 640 * k) // 2, (screen[1] - 480 * k) // 2


def check_cursor_at(shot, tip, k):
    x, y = tip
    check(shot.cursor_pixel(x, y), "no cursor pixel at the pointer %s: %s" % (tip, shot.rgb(x, y)))
    # The cursor's 22 x 31 frame pixels below and right of its tip, scaled.
    here = shot.cursor_count(x, y, 22 * k, 31 * k)
    left = shot.cursor_count(x - 24 * k, y, 22 * k, 31 * k)
    above = shot.cursor_count(x, y - 33 * k, 22 * k, 31 * k)
    check(here >= 150 * k * k, "only %d cursor pixels below and right of %s" % (here, tip))
    check(left < 40 * k * k and above < 40 * k * k,
          "cursor pixels away from the tip %s: %d left, %d above" % (tip, left, above))


def check_pointer_over_frame(s, k, x0, y0, tips):
    """The frame scaled by k at (x0, y0) in the middle of the 1024x768
    screen: at each of `tips`, over the picture, the cursor is under the
    pointer and the system pointer hidden; over the black border left of,
    above and right of the picture the system pointer shows, and it hides
    again back over the picture."""
    for tip in tips:
        settle(s, *tip)
        check_cursor_at(s.screenshot(), tip, k)
        check(pointer_pixels(s) == 0, "the system pointer shows over the picture at %s" % (tip,))
    for border in ((x0 // 2, 300), (500, y0 // 2), (DESKTOP[0] - x0 // 2, 700)):
        settle(s, *border)
        check(pointer_pixels(s) > 0, "no system pointer over the border at %s" % (border,))
    settle(s, x0 + 320, y0 + 240)
    check(pointer_pixels(s) == 0, "the system pointer stays over the picture")


def cursor_tip_near(shot, tip, r):
    """The cursor's tip (its top row's leftmost pixel) within r pixels of
    `tip`, or None."""
    x, y = tip
    for yy in range(y - r - 1, y + r + 1):
        xs = [xx for xx in range(x - r, x + r + 1) if shot.cursor_pixel(xx, yy)]
        if xs:
            fx, fy = xs[0], yy
            # Up the arrow's left edge to its tip.
            while shot.cursor_pixel(fx, fy - 1) or shot.cursor_pixel(fx - 1, fy - 1):
                fx, fy = (fx, fy - 1) if shot.cursor_pixel(fx, fy - 1) else (fx - 1, fy - 1)
            if abs(fx - x) <= r and abs(fy - y) <= r:
                return fx, fy
            return None
    return None


def scaled_frame_case(size):
    """Xvfb, which has no 640x480 mode, at `size`: the window covers the
    screen, the frame is scaled by the largest whole factor and centred on
    black, the cursor is under the pointer, the system pointer shows over
    the black border alone, and a left click on the border ends the
    program."""
    def run(s):
        s.start_server("Xvfb", size)
        s.start_program(screen=size)
        k, x0, y0 = fit(size)
        print("screen %dx%d: frame x%d at (%d, %d)" % (size + (k, x0, y0)))
        geo = s.window_geometry()
        check(geo[:4] == (0, 0) + size, "window at %s, not covering the screen" % (geo[:4],))
        for tip in ((x0 + 40 * k + k // 2, y0 + 60 * k), (x0 + 600 * k - 1, y0 + 60 * k),
                    (x0 + 300 * k, y0 + 430 * k), (x0 + 120 * k + 1, y0 + 250 * k + 1)):
            settle(s, *tip)
            shot = s.screenshot()
            check_cursor_at(shot, tip, k)
        # Black around the picture, the picture inside it: rows through the
        # middle of the frame, where the wave never reaches.
        w, h = 640 * k, 480 * k
        for y in range(y0 + 200 * k, y0 + 280 * k, 7):
            if x0 > 0:
                check(shot.rgb(x0 - 1, y) == (0, 0, 0) and shot.rgb(x0 + w, y) == (0, 0, 0),
                      "not black beside the picture on row %d" % y)
            lit = sum(shot.rgb(x, y) != (0, 0, 0) for x in range(x0, x0 + w, 5))
            check(lit >= 0.9 * len(range(x0, x0 + w, 5)), "row %d of the picture is dark" % y)
        if y0 > 0:
            check(all(shot.rgb(x, y0 - 1) == (0, 0, 0) and shot.rgb(x, y0 + h) == (0, 0, 0)
                      for x in range(0, size[0], 3)), "not black above or below the picture")
        if k > 1:
            # Each frame pixel is k x k screen pixels.
            for y in range(y0 + 100 * k, y0 + 380 * k, 37 * k):
                row = [shot.rgb(x, y) for x in range(x0, x0 + w)]
                below = [shot.rgb(x, y + 1) for x in range(x0, x0 + w)]
                check(row == below, "rows %d and %d of a frame row differ" % (y, y + 1))
                check(all(row[i] == row[i + 1] for i in range(0, w, k)),
                      "columns of one frame pixel differ on row %d" % y)
        check(s.screen_size() == size, "the screen changed to %dx%d" % s.screen_size())
        # The system pointer shows over the black around the picture, not
        # over the picture.
        check(pointer_pixels(s) == 0, "the system pointer shows over the picture")
        if x0 > 0 or y0 > 0:
            settle(s, max(x0 // 2, 1), max(y0 // 2, 1))
            check(pointer_pixels(s) > 0, "no system pointer over the black around the picture")
            settle(s, x0 + 100, y0 + 100)
            check(pointer_pixels(s) == 0, "the system pointer stays over the picture")
        # A click on the black border, outside the picture, still ends it.
        settle(s, max(x0 // 2, 1), max(y0 // 2, 1))
        s.x("xdotool", "click", "1")
        status = s.wait_exit(2.0)
        check(status == 0, "exit status %s after a left click off the picture" % status)
        check(s.screen_size() == size, "screen left at %dx%d" % s.screen_size())
    return run


def case_openbox(s):
    """Under a window manager the program still switches to 640x480, covers
    the screen, and a left click puts the desktop back."""
    check(shutil.which("openbox") is not None, "openbox is not installed")
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=s.env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          preexec_fn=_die_with_parent)
    try:
        deadline = time.monotonic() + 10
        while "_NET_SUPPORTING_WM_CHECK(WINDOW)" not in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=s.env,
                capture_output=True, text=True, timeout=10).stdout:
            check(wm.poll() is None, "openbox exited at start-up")
            check(time.monotonic() < deadline, "openbox did not start")
            time.sleep(0.05)
        case_layout(s)
        settle(s, 200, 200)
        s.x("xdotool", "click", "1")
        expect_clean_exit(s, "left click under openbox")
    finally:
        stop(wm, 3)


class Weston:
    """weston on a private socket in a private runtime directory: its X11
    backend in a window over the whole Xvnc screen, optionally with
    XWayland, or its headless backend."""

    def __init__(self, s, backend, xwayland=False):
        self.s = s
        self.runtime = os.path.join(s.workdir, "xdg-runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.socket = "tarnwick-e2e-%d" % os.getpid()
        self.env = dict(s.env if s.env is not None else os.environ)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        for var in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"):
            self.env.pop(var, None)
        self.log_path = os.path.join(s.workdir, "weston.log")
        cmd = ["weston", "--backend=%s-backend.so" % backend, "--socket=" + self.socket,
               "--use-pixman", "--width=%d" % DESKTOP[0], "--height=%d" % DESKTOP[1]]
        if xwayland:
            cmd.append("--xwayland")
        if backend == "headless":
            cmd = [c for c in cmd if c != "--use-pixman"]
        self.proc = subprocess.Popen(cmd, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT,
                                     preexec_fn=_die_with_parent)
        self.x_display = None
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime, self.socket)) or \
                (xwayland and self.x_display is None):
            check(self.proc.poll() is None, "weston exited at start-up: %s" % self.log())
            check(time.monotonic() < deadline, "weston did not start: %s" % self.log())
            if xwayland:
                m = re.search(r"xserver listening on display (:\d+)", self.log())
                self.x_display = m.group(1) if m else None
            time.sleep(0.05)

    def sync_pointer(self):
        """weston's X11 backend moves its pointer by the steps it sees the
        X pointer make, from wherever it was: a sweep to the far corner and
        back to the near one pins both pointers at (0, 0)."""
        self.s.x("xdotool", "mousemove", str(DESKTOP[0] - 1), str(DESKTOP[1] - 1))
        time.sleep(0.1)
        self.s.x("xdotool", "mousemove", "0", "0")
        time.sleep(0.1)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()[-2000:]

    def program_env(self, native):
        """A Wayland session without DISPLAY (native), or the X display of
        weston's XWayland."""
        e = dict(self.env)
        if native:
            e.pop("DISPLAY", None)
            e["WAYLAND_DISPLAY"] = self.socket
        else:
            e["DISPLAY"] = self.x_display
        return e

    def close(self):
        stop(self.proc, 5)


def start_in(s, env, preexec=None):
    """Starts the program with `env`; its stderr goes to the session's file."""
    if s.prog_err is not None:
        s.prog_err.close()
    s.prog_err = open(os.path.join(s.workdir, "tarnwick.err"), "w+")
    s.prog = subprocess.Popen([s.binary], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=s.prog_err,
                              preexec_fn=preexec or _die_with_parent)


def wait_frame_on_screen(s, k, x0, y0):
    """Polls the Xvnc screen until the frame shows at its place: lit rows
    through its middle, black beside it."""
    deadline = time.monotonic() + 15
    while True:
        check(s.prog.poll() is None, "the program exited with %s: %s"
              % (s.prog.returncode, s.stderr_text()))
        shot = s.screenshot()
        y = y0 + 240 * k
        lit = sum(shot.rgb(x, y) != (0, 0, 0) for x in range(x0, x0 + 640 * k, 8))
        if lit >= 70 * k and shot.rgb(x0 - 1, y) == (0, 0, 0) and \
                shot.rgb(x0 + 640 * k, y) == (0, 0, 0):
            return shot
        check(time.monotonic() < deadline, "the frame did not appear at (%d, %d)" % (x0, y0))
        time.sleep(0.1)


def weston_case(native):
    """weston's X11 backend in an Xvnc: the program on native Wayland, or
    on weston's XWayland. The frame shows full screen, centred on black,
    the cursor follows the pointer, and a left click exits 0."""
    def run(s):
        check(shutil.which("weston") is not None, "weston is not installed")
        w = Weston(s, "x11", xwayland=not native)
        try:
            w.sync_pointer()
            start_in(s, w.program_env(native))
            k, x0, y0 = fit(DESKTOP)
            wait_frame_on_screen(s, k, x0, y0)
            if not native:
                # The window XWayland gives the program covers the output.
                xenv = dict(s.env, DISPLAY=w.x_display)
                out = subprocess.run(["xwininfo", "-name", "Tarnwick"], env=xenv,
                                     capture_output=True, text=True, timeout=10).stdout
                size = re.search(r"Width:\s+(\d+)\s+Height:\s+(\d+)", out, re.S)
                check(size is not None and (int(size.group(1)), int(size.group(2))) == DESKTOP,
                      "the XWayland window is not %dx%d: %s" % (DESKTOP + (out,)))
            # weston's X11 backend follows the X pointer by its steps, which
            # may leave the two a few pixels apart: the cursor's tip is
            # looked for that close to the pointer.
            for tip in ((x0 + 150, y0 + 90), (x0 + 420, y0 + 300)):
                s.x("xdotool", "mousemove", str(tip[0] - 3), str(tip[1] - 3))
                settle(s, *tip)
                # A screenshot may catch the compositor's output half
                # updated: a few are allowed. Under qemu SDL's Wayland
                # present runs Mesa's software GL emulated too, and draws
                # 3 to 8 frames a second: the cursor gets there later.
                attempts = 20 if s.emulated else 3
                for attempt in range(attempts):
                    shot = s.screenshot()
                    found = cursor_tip_near(shot, tip, 4)
                    try:
                        check(found is not None,
                              "no cursor tip within 4 px of the pointer %s" % (tip,))
                        check_cursor_at(shot, found, k)
                        break
                    except Failure:
                        if attempt == attempts - 1:
                            raise
                        time.sleep(0.2)
                print("pointer at %s, cursor tip at %s" % (tip, found))
            check(s.stderr_text() == "", "stderr: %r" % s.stderr_text())
            s.x("xdotool", "click", "1")
            status = s.wait_exit(3.0)
            check(status == 0, "exit status %s after the left click: %s"
                  % (status, s.stderr_text()))
            check(s.screen_size() == DESKTOP, "the screen is %dx%d" % s.screen_size())
            check(w.proc.poll() is None, "weston ended with the program")
        finally:
            w.close()
    return run


def case_weston_no_gl(s):
    """Native Wayland where SDL's renderer has no GL to draw with (no EGL
    vendor library): one line and exit 1, not an invisible program."""
    check(shutil.which("weston") is not None, "weston is not installed")
    w = Weston(s, "x11")
    try:
        env = dict(w.program_env(native=True), __EGL_VENDOR_LIBRARY_FILENAMES="/nonexistent.json")
        try:
            r = subprocess.run([s.binary], env=env, capture_output=True, text=True, timeout=10,
                               stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure("the program kept running without a way to draw")
        lines = r.stderr.strip().splitlines()
        check(r.returncode == 1, "exit status %s, not 1" % r.returncode)
        check(len(lines) == 1 and lines[0].startswith("tarnwick: cannot "),
              "stderr was %r" % r.stderr)
    finally:
        w.close()


def check_no_seat(s, cmd, name, timeout):
    """`cmd` on weston's headless backend, which has no input seat: one
    line, starting with the program's `name`, and exit 1."""
    check(shutil.which("weston") is not None, "weston is not installed")
    w = Weston(s, "headless")
    try:
        r = subprocess.run(cmd, env=w.program_env(native=True), capture_output=True,
                           text=True, timeout=timeout, stdin=subprocess.DEVNULL)
        lines = r.stderr.strip().splitlines()
        check(r.returncode == 1, "exit status %s, not 1: %r" % (r.returncode, r.stderr))
        check(len(lines) == 1 and lines[0].startswith(
            "%s: the Wayland compositor offers no input seat" % name),
              "stderr was %r" % r.stderr)
    finally:
        w.close()


def case_weston_headless(s):
    """weston's headless backend has no input seat: one line, exit 1."""
    check_no_seat(s, [s.binary], "tarnwick", 10)


def start_first_copy(s):
    """The two-copies cases' start: the two-monitor Xorg, the program on
    DUMMY0, and that first copy set aside so that the Session starts the
    second; returns the layout to come back to (xrandr --verbose), the first
    copy and its stderr."""
    s.start_server("Xorg")
    before = lay_out(s, "DUMMY0")
    want = verbose(s)
    start_on_monitors(s, before, "DUMMY0")
    first, first_err = s.prog, s.prog_err
    s.prog, s.prog_err = None, None
    return want, first, first_err


def case_monitors_two_copies(s):
    """Two copies on one monitor, the first ending first: the first puts
    the monitor back, and the second, which found it at 640x480 and so
    switched nothing, covers it again at 1024x768 with the frame in its
    middle; a left click then ends the second with the layout as it was at
    the start."""
    want, first, first_err = start_first_copy(s)
    try:
        start_in(s, s.env)
        # The second copy's window up, then a moment: the first must end
        # while the second runs, not while it starts (under qemu a start
        # takes a second or more).
        deadline = time.monotonic() + 15
        while len([l for l in s.x("xwininfo", "-root", "-tree").splitlines()
                   if '"Tarnwick"' in l]) < 2:
            check(s.prog.poll() is None, "the second copy ended: %s" % s.stderr_text())
            check(time.monotonic() < deadline, "the second copy's window did not appear")
            time.sleep(0.05)
        time.sleep(1.0)
        check(s.prog.poll() is None, "the second copy ended: %s" % s.stderr_text())
        check(parse_outputs(s.x("xrandr", "--query"))["DUMMY0"][0] == "640x480+0+0",
              "the second copy changed the monitor")
        first.send_signal(signal.SIGTERM)
        check(first.wait(timeout=3) == 0, "the first copy did not end cleanly on SIGTERM")
        k, x0, y0 = fit(DESKTOP)
        wait_frame_on_screen(s, k, x0, y0)
        wins = [l for l in s.x("xwininfo", "-root", "-tree").splitlines() if '"Tarnwick"' in l]
        check(len(wins) == 1 and "1024x768+0+0" in wins[0],
              "the second copy's window is not over the 1024x768 monitor: %r" % wins)
        click_to_end(s, (x0 + 300, y0 + 200), want, "second copy's left click")
    finally:
        stop(first, 3)
        first_err.close()


def monitor_rect(s, name):
    """(x, y, width, height) of the lit output `name` as xrandr has it now."""
    m = re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)", parse_outputs(s.x("xrandr", "--query"))[name][0])
    w, h, x, y = (int(v) for v in m.groups())
    return x, y, w, h


def two_copies_quick_end_case(when):
    """Two copies on one monitor, the first ending just as the second
    starts: at once (`at_start`, wherever the second's start-up then is),
    or with the second stopped by tests/e2e/grab_pause.c: before it reads
    the layout to switch (`before_switch`: it finds the monitor back at
    1024x768 and switches it itself); just after it has read it and found
    the first copy's 640x480 (`after_switch`: it switches nothing, and the
    restore comes before its window is placed over the monitor); or before
    its window, placed over the first copy's 640x480, is first shown
    (`before_show`: the restore's notice must bring the window over the
    monitor again). Whatever order the two copies' steps come in, the second's
    window comes to cover the monitor as it is then, with the frame in its
    middle, and a left click ends the second with the layout as it was
    before either copy started."""
    def run(s):
        paused = when != "at_start"
        if paused and getattr(s, "grab_pause", None) is None:
            raise Skip("the grab pause library is not built (--grab-pause)")
        want, first, first_err = start_first_copy(s)
        try:
            env = s.env
            if paused:
                env = dict(env, **preload_env(s, s.grab_pause))
                if when != "before_switch":
                    env["GRAB_PAUSE_AT"] = {"after_switch": "ungrab", "before_show": "map"}[when]
            start_in(s, env, preexec=_no_core_dump)
            if paused:
                deadline = time.monotonic() + 15
                while process_state(s.prog.pid) != "T":
                    check(s.prog.poll() is None, "the second copy ended: %s" % s.stderr_text())
                    if time.monotonic() >= deadline:
                        with open("/proc/%d/maps" % s.prog.pid) as f:
                            if s.grab_pause not in f.read():
                                raise Skip("the grab pause library is not loaded into the program")
                        raise Failure("the second copy did not stop where it was to (%s)" % when)
                    time.sleep(0.02)
            first.send_signal(signal.SIGTERM)
            check(first.wait(timeout=10) == 0, "the first copy did not end cleanly on SIGTERM")
            if paused:
                check(parse_outputs(s.x("xrandr", "--query"))["DUMMY0"][0] == "1024x768+0+0",
                      "the first copy did not put the monitor back")
                s.prog.send_signal(signal.SIGCONT)
            # The second's window over DUMMY0 as DUMMY0 is, and staying so.
            deadline = time.monotonic() + 15
            while True:
                check(s.prog.poll() is None, "the second copy ended: %s" % s.stderr_text())
                rect = monitor_rect(s, "DUMMY0")
                geo = s.window_geometry()
                if geo is not None and geo[4] == "IsViewable" and geo[:4] == rect:
                    time.sleep(0.5)
                    if s.window_geometry() == geo and monitor_rect(s, "DUMMY0") == rect:
                        break
                check(time.monotonic() < deadline,
                      "the second copy's window %s does not cover DUMMY0 at %s" % (geo, rect))
                time.sleep(0.05)
            switched = {"before_switch": True, "after_switch": False,
                        "before_show": False}.get(when)
            if switched is not None:
                check(rect[2:] == ((640, 480) if switched else DESKTOP),
                      "DUMMY0 is %dx%d: the second copy %s" % (
                          rect[2], rect[3], "did not switch it" if switched else "switched it"))
            print("second copy's window over DUMMY0 at %s" % (rect,))
            k, x0, y0 = fit(rect[2:])
            wait_frame_on_screen(s, k, x0, y0)
            click_to_end(s, (x0 + 300, y0 + 200), want, "second copy's left click")
        finally:
            stop(first, 3)
            first_err.close()
    return run


def floor_or_skip(s):
    if s.floor is None:
        raise Skip("tarnwick-floor is not built (--floor)")
    return s.floor


def case_floor_weston_headless(s):
    """tarnwick-floor on a compositor without an input seat: the program's
    one line (with its own name) and exit 1, not SDL's crash."""
    check_no_seat(s, [floor_or_skip(s), "--rounds", "1", "--seconds", "1"], "tarnwick-floor", 20)


def case_floor_no_bus_left(s):
    """tarnwick-floor in a session without a D-Bus session bus: it runs its
    round, and nothing it started outlives it."""
    floor = floor_or_skip(s)
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    r = subprocess.run([floor, "--rounds", "1", "--seconds", "1"], env=s.env,
                       capture_output=True, text=True, timeout=40, stdin=subprocess.DEVNULL)
    check(r.returncode == 0, "exit status %s: %r" % (r.returncode, r.stderr))
    check_nothing_left(s, "tarnwick-floor", 2.0)


def case_lost_x_server(s):
    """The X server goes away under the running program: one line, exit 1."""
    s.start_program()
    s.xvnc.terminate()
    s.xvnc.wait(timeout=5)
    status = s.wait_exit(5.0)
    check(status == 1, "exit status %s after the X server went away" % status)
    time.sleep(0.2)  # the guardian, if it had anything to say, has said it
    lines = s.stderr_text().splitlines()
    check(lines == ["tarnwick: lost the connection to the X display %s" % s.display],
          "stderr was %r" % lines)


def case_lost_compositor(s):
    """The Wayland compositor goes away under the running program: one
    line, exit 1."""
    check(shutil.which("weston") is not None, "weston is not installed")
    w = Weston(s, "x11")
    try:
        start_in(s, w.program_env(native=True))
        wait_frame_on_screen(s, *fit(DESKTOP))
        w.close()
        status = s.wait_exit(5.0)
        check(status == 1, "exit status %s after the compositor went away" % status)
        lines = s.stderr_text().splitlines()
        check(lines == ["tarnwick: lost the connection to the Wayland compositor"],
              "stderr was %r" % lines)
    finally:
        w.close()


def processes_on(display):
    """Processes whose environment names this X display."""
    found = []
    want = ("DISPLAY=%s" % display).encode()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
            with open("/proc/%s/comm" % pid) as f:
                name = f.read().strip()
        except OSError:
            continue
        if want in env:
            found.append("%s %s" % (pid, name))
    return found


def case_no_bus_left(s, linger=2.0):
    """A session without a D-Bus session bus: nothing the program started
    (an auto-launched dbus-daemon, say) outlives it by more than `linger`
    seconds."""
    s.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if shutil.which("dbus-launch") is None:
        print("note: dbus-launch (dbus-x11) is not installed, so nothing could be auto-launched")
    s.start_program()
    settle(s, 200, 200)
    s.x("xdotool", "click", "1")
    expect_clean_exit(s, "left click")
    check_nothing_left(s, "the program", linger)


def check_nothing_left(s, after, linger):
    """No process whose environment names the session's display is left
    `linger` seconds after `after` ended."""
    deadline = time.monotonic() + linger
    while processes_on(s.display) and time.monotonic() < deadline:
        time.sleep(0.05)
    left = processes_on(s.display)
    check(not left, "left running after %s: %s" % (after, ", ".join(left)))


# --- two monitors: Xorg's dummy outputs --------------------------------------

def parse_outputs(query):
    """The lit outputs of `xrandr --query`: name -> (geometry, primary, the
    current mode's name and rate)."""
    found, name = {}, None
    for line in query.splitlines():
        m = re.match(r"(\S+) connected (primary )?(\d+x\d+\+\d+\+\d+)", line)
        if m:
            name = m.group(1)
            found[name] = [m.group(3), bool(m.group(2)), None]
            continue
        if not line.startswith(" "):
            name = None
        elif name is not None and "*" in line:
            words = line.split()
            found[name][2] = (words[0], next(w for w in words[1:] if "*" in w))
    return {k: tuple(v) for k, v in found.items()}


def lay_out(s, primary, left_mode="1024x768", left_rate=None):
    """Two monitors side by side: DUMMY0 at `left_mode` (and `left_rate`) on
    the left, DUMMY1 at 1024x768 right of it, the primary output `primary`.
    Returns the layout as `xrandr --query` gives it."""
    s.x("xrandr", "--addmode", "DUMMY1", "1024x768")
    left = ["--output", "DUMMY0", "--mode", left_mode, "--pos", "0x0"]
    if left_rate:
        left += ["--rate", left_rate]
    right = ["--output", "DUMMY1", "--mode", "1024x768", "--pos", "%sx0" % left_mode.split("x")[0]]
    (left if primary == "DUMMY0" else right).append("--primary")
    s.x("xrandr", *(left + right))
    query = s.x("xrandr", "--query")
    outs = parse_outputs(query)
    check(sorted(outs) == ["DUMMY0", "DUMMY1"] and outs[primary][1],
          "the dummy server did not take the layout: %r" % outs)
    return query


def check_switched(s, before, monitor):
    """Only `monitor` is at 640x480, where it was; the other is as it was;
    the window covers the switched monitor."""
    was, now = parse_outputs(before), parse_outputs(s.x("xrandr", "--query"))
    x, y = (int(v) for v in was[monitor][0].split("+")[1:])
    check(now[monitor][0] == "640x480+%d+%d" % (x, y) and now[monitor][1] == was[monitor][1],
          "%s is %s, not 640x480 in its place" % (monitor, now[monitor]))
    for other in was:
        if other != monitor:
            check(now[other] == was[other], "%s changed from %s to %s"
                  % (other, was[other], now[other]))
    geo = s.window_geometry()
    check(geo[:4] == (x, y, 640, 480), "window at %s, not over %s" % (geo[:4], monitor))


def check_layout_back(s, before, how):
    """`xrandr --query` reads `before`."""
    after = s.x("xrandr", "--query")
    check(after == before, "after the %s xrandr --query differs:\n%s"
          % (how, "\n".join(difflib.unified_diff(before.splitlines(), after.splitlines(),
                                                 "before", "after", lineterm=""))))
    print("after the %s: %s" % (how, parse_outputs(after)))


def check_verbose_back(s, before, how):
    """`xrandr --verbose` (verbose()) reads `before`."""
    check_verbose(s, before, "after the %s" % how)
    print("after the %s: %s" % (how, parse_outputs(s.x("xrandr", "--query"))))


def click_to_end(s, at, layout, how="left click"):
    """A left click at `at` ends the program with status 0, nothing said,
    and `xrandr --verbose` then reads `layout`."""
    settle(s, *at)
    s.x("xdotool", "click", "1")
    status = s.wait_exit(3.0)
    check(status == 0, "exit status %s after the %s: %s" % (status, how, s.stderr_text()))
    check(s.stderr_text() == "", "stderr: %r" % s.stderr_text())
    check_verbose_back(s, layout, how)


def start_on_monitors(s, before, monitor, preexec=None):
    """The program started with the pointer on `monitor`: up once that
    monitor is at 640x480 and the window covers it."""
    was = parse_outputs(before)
    x, y = (int(v) for v in was[monitor][0].split("+")[1:])
    s.x("xdotool", "mousemove", str(x + 300), str(y + 200))
    w = max(int(g.split("+")[1]) + (640 if name == monitor else int(g.split("x")[0]))
            for name, (g, _, _) in was.items())
    h = max(int(g.split("+")[2]) + (480 if name == monitor else int(g.split("x")[1].split("+")[0]))
            for name, (g, _, _) in was.items())
    s.start_program(preexec=preexec, screen=(w, h), window=(640, 480))
    check_switched(s, before, monitor)
    print("while running: %s" % parse_outputs(s.x("xrandr", "--query")))
    return x, y


def monitors_case(how, primary, monitor="DUMMY0", left_mode="1024x768", left_rate=None):
    """Two monitors, the primary `primary`, the pointer on `monitor`: that
    monitor alone is switched, and ending the program by `how` (a left
    click, SIGTERM or SIGKILL) leaves `xrandr --verbose` as it was."""
    def run(s):
        s.start_server("Xorg")
        before = lay_out(s, primary, left_mode, left_rate)
        want = verbose(s)
        print("before: %s" % parse_outputs(before))
        x, y = start_on_monitors(s, before, monitor, preexec=_no_core_dump)
        if how == "click":
            click_to_end(s, (x + 200, y + 200), want)
            return
        if how == "sigterm":
            s.prog.send_signal(signal.SIGTERM)
            status = s.wait_exit(3.0)
            check(status == 0, "exit status %s after SIGTERM: %s" % (status, s.stderr_text()))
            check(s.stderr_text() == "", "stderr: %r" % s.stderr_text())
        else:
            s.prog.send_signal(signal.SIGKILL)
            check(s.wait_exit(5.0) == -signal.SIGKILL, "the program outlived SIGKILL")
            desktop = parse_outputs(before)[monitor][0].split("+")[0]
            line = "tarnwick: ended by signal 9; display restored to %s" % desktop
            lines = wait_stderr_line(s, line, 2.0)
            check(lines == [line], "stderr was %r, not the one line %r" % (lines, line))
        check_verbose_back(s, want, how.upper())
    return run


def _own_group():
    # A job of its own, as a shell starts one: Ctrl+Z's stop then has a
    # parent outside the group to report to.
    os.setpgid(0, 0)
    _die_with_parent()


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def case_monitors_ctrl_z(s):
    """SIGTSTP (Ctrl+Z): the layout is back and the system pointer shows
    while the program is stopped; SIGCONT switches the monitor again; a
    left click then ends it with the layout as it was."""
    s.start_server("Xorg")
    before = lay_out(s, "DUMMY0")
    want = verbose(s)
    x, y = start_on_monitors(s, before, "DUMMY0", preexec=_own_group)
    settle(s, x + 200, y + 200)
    check(pointer_pixels(s) == 0, "the system pointer shows over the picture")
    s.prog.send_signal(signal.SIGTSTP)
    deadline = time.monotonic() + 3
    while process_state(s.prog.pid) != "T":
        check(s.prog.poll() is None, "the program ended on SIGTSTP: %s" % s.stderr_text())
        check(time.monotonic() < deadline, "the program did not stop on SIGTSTP")
        time.sleep(0.02)
    check_verbose_back(s, want, "stop")
    check(pointer_pixels(s) > 0, "the system pointer is hidden while the program is stopped")
    s.prog.send_signal(signal.SIGCONT)
    deadline = time.monotonic() + 5
    while True:
        geo = s.window_geometry()
        if geo is not None and geo[4] == "IsViewable" and \
                parse_outputs(s.x("xrandr", "--query"))["DUMMY0"][0] == "640x480+0+0":
            break
        check(time.monotonic() < deadline, "not switched again after SIGCONT")
        time.sleep(0.05)
    time.sleep(0.3)
    check_switched(s, before, "DUMMY0")
    settle(s, x + 210, y + 210)
    check(pointer_pixels(s) == 0, "the system pointer shows over the picture after SIGCONT")
    click_to_end(s, (x + 200, y + 200), want)


def case_monitors_changed_under(s):
    """Another program puts the program's monitor back to 1024x768 while it
    runs: the window covers the monitor again with the frame in its middle;
    the system pointer shows over the black around the picture and hides
    over the picture; a left click ends the program and leaves the layout
    as the other program set it."""
    s.start_server("Xorg")
    before = lay_out(s, "DUMMY1")
    start_on_monitors(s, before, "DUMMY0")
    s.x("xrandr", "--output", "DUMMY0", "--mode", "1024x768")
    set_by_other = verbose(s)
    deadline = time.monotonic() + 3
    while s.window_geometry()[:4] != (0, 0, 1024, 768):
        check(time.monotonic() < deadline, "the window is at %s, not over the 1024x768 monitor"
              % (s.window_geometry()[:4],))
        time.sleep(0.05)
    k, x0, y0 = fit(DESKTOP)
    wait_frame_on_screen(s, k, x0, y0)
    check_pointer_over_frame(s, k, x0, y0, ((x0 + 300, y0 + 250), (x0 + 30, y0 + 400)))
    click_to_end(s, (x0 + 320, y0 + 240), set_by_other)


# --- what the program puts back: its monitor, and nothing of the user's ------

def verbose(s):
    """`xrandr --verbose` without its timestamps: the screen's size and, for
    every output, its modes and rates, position, rotation, panning with its
    tracking area and border, CRTC and whether it is the primary."""
    return "\n".join(l for l in s.x("xrandr", "--verbose").splitlines()
                     if not l.lstrip().startswith("Timestamp:")) + "\n"


def check_verbose(s, want, what):
    got = verbose(s)
    check(got == want, "%s, xrandr --verbose differs:\n%s" % (what, "\n".join(
        difflib.unified_diff(want.splitlines(), got.splitlines(), "expected", "after",
                             lineterm=""))))


def end_program(s, how, at, desktop=None, left_at=None):
    """Ends the running program by `how` (a left click at `at`, SIGTERM or
    SIGKILL) and checks how it ended: status 0 and nothing said, or by
    signal 9 with the guardian's one line that `desktop` is back. Where
    someone else set the program's monitor to the mode `left_at` meanwhile,
    one line says that it was left so, for every `how`: the guardian's, or
    the program's own, which leaves out how it ended."""
    if how == "click":
        settle(s, *at)
        s.x("xdotool", "click", "1")
    else:
        s.prog.send_signal(signal.SIGTERM if how == "sigterm" else signal.SIGKILL)
    status = s.wait_exit(5.0)
    if how == "sigkill":
        check(status == -signal.SIGKILL, "exit status %s after SIGKILL" % status)
    else:
        check(status == 0, "exit status %s after the %s: %s" % (status, how, s.stderr_text()))
    ended = "ended by signal 9; " if how == "sigkill" else ""
    if left_at is not None:
        want = "tarnwick: %sdisplay left at %s, which someone else set" % (ended, left_at)
    elif how == "sigkill":
        want = "tarnwick: %sdisplay restored to %s" % (ended, desktop)
    else:
        check(s.stderr_text() == "", "stderr: %r" % s.stderr_text())
        return
    lines = wait_stderr_line(s, want, 2.0)
    check(lines == [want], "stderr was %r, not the one line %r" % (lines, want))
    # The guardian has said it once the layout is back; a moment for the
    # server to have it.
    time.sleep(0.2)


ENDINGS = ("click", "sigterm", "sigkill")
# Two 1024x768 monitors, DUMMY0 (the program's) left of DUMMY1, and DUMMY2
# unlit; xrandr's commands that lay them out so.
TWO_ON = ["--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--primary",
          "--panning", "0x0", "--output", "DUMMY1", "--mode", "1024x768", "--pos", "1024x0",
          "--output", "DUMMY2", "--off"]
# What a user does to the other monitors while the program runs.
USER_CHANGES = {
    "plugged_in": ["--output", "DUMMY2", "--mode", "1024x768", "--pos", "2048x0"],
    "turned_off": ["--output", "DUMMY1", "--off"],
    "other_mode": ["--output", "DUMMY1", "--mode", "1600x1200", "--rate", "75"],
    "made_primary": ["--output", "DUMMY1", "--primary"],
    # With the program on DUMMY1: xrandr moves every lit monitor left by
    # the width of the one it turns off, the program's too.
    "left_turned_off": ["--output", "DUMMY0", "--off"],
}
# The monitor the program runs on in each change.
CHANGED_FROM = {"left_turned_off": "DUMMY1"}


def two_monitors(s):
    """Xorg with DUMMY0 and DUMMY1 lit side by side (TWO_ON), DUMMY2 able
    to be; the layout's `xrandr --verbose`."""
    s.start_server("Xorg")
    for out in ("DUMMY1", "DUMMY2"):
        s.x("xrandr", "--addmode", out, "1024x768")
    s.x("xrandr", *TWO_ON)
    return verbose(s)


def expected_after(s, before, change):
    """What `change` makes of the layout without the program: made, read
    and undone again, before the program starts. (The dummy driver connects
    an output the first time it is lit, and it stays connected with its
    modes listed: an output plugged in stays so once turned off again.)"""
    laid_out = query_of(s)
    s.x("xrandr", *change)
    want = verbose(s)
    check(want != before, "xrandr %s changed nothing" % " ".join(change))
    s.x("xrandr", *TWO_ON)
    again = query_of(s)
    check(parse_outputs(again) == parse_outputs(laid_out) and
          again.splitlines()[0] == laid_out.splitlines()[0],
          "the dummy server did not go back to the layout:\n%s" % again)
    return want


def user_change_case(change, how):
    """Two monitors; while the program runs on one (the left, or the one
    CHANGED_FROM names), the user changes the others (USER_CHANGES); ending
    the program by `how` puts back its own monitor's mode and the screen,
    and leaves the user's change: `xrandr --verbose` is as the change alone
    would have left it."""
    def run(s):
        before = two_monitors(s)
        want = expected_after(s, before, USER_CHANGES[change])
        x, y = start_on_monitors(s, query_of(s), CHANGED_FROM.get(change, "DUMMY0"),
                                 preexec=_no_core_dump)
        s.x("xrandr", *USER_CHANGES[change])
        time.sleep(0.3)
        check(s.prog.poll() is None, "the program ended on the change: %s" % s.stderr_text())
        end_program(s, how, (x + 200, y + 200), "1024x768")
        check_verbose(s, want, "after %s and the %s" % (change, how))
    return run


def query_of(s):
    return s.x("xrandr", "--query")


# What a user does to the program's own monitor while it runs.
OWN_MODE = ["--output", "DUMMY0", "--mode", "800x600"]


def own_mode_case(how):
    """Two monitors; while the program runs on the left one, the user sets
    that monitor to 800x600 (OWN_MODE): ending the program by `how` leaves
    it so, with the one line that says it, and `xrandr --verbose` is as the
    change alone would have left it."""
    def run(s):
        before = two_monitors(s)
        want = expected_after(s, before, OWN_MODE)
        x, y = start_on_monitors(s, query_of(s), "DUMMY0", preexec=_no_core_dump)
        s.x("xrandr", *OWN_MODE)
        time.sleep(0.3)
        check(s.prog.poll() is None, "the program ended on the change: %s" % s.stderr_text())
        end_program(s, how, (x + 200, y + 200), left_at="800x600")
        check_verbose(s, want, "after the switch to 800x600 and the %s" % how)
    return run


# Panning over 1024x1024 with a tracking area and borders of its own.
PANNING = ["--output", "DUMMY0", "--panning", "1024x1024+0+0/1024x900+0+10/2/3/4/5"]


def panning_case(how):
    """The program's monitor pans over an area taller than it: the program
    shows 640x480 without panning, and ending it by `how` puts the mode,
    the panning with its tracking area and borders, and the screen back:
    `xrandr --verbose` is as before."""
    def run(s):
        two_monitors(s)
        s.x("xrandr", *PANNING)
        before = verbose(s)
        check("panning 1024x1024+0+0 tracking 1024x900+0+10 border 2/3/4/5" in before,
              "the dummy server did not take the panning:\n%s" % before)
        x, y = start_on_monitors(s, query_of(s), "DUMMY0", preexec=_no_core_dump)
        check("panning" not in verbose(s).split("DUMMY1")[0].split("DUMMY0", 1)[1],
              "the program's monitor still pans")
        end_program(s, how, (x + 200, y + 200), "1024x768")
        check_verbose(s, before, "after the %s" % how)
    return run


def preload_env(s, lib):
    """The environment that loads `lib` into the program with LD_PRELOAD.
    Under qemu-user it goes to the emulated program alone (QEMU_SET_ENV):
    the machine's own loader, which starts the launcher and qemu, would
    try it too and print that it cannot load a library of another
    architecture."""
    return {"QEMU_SET_ENV": "LD_PRELOAD=" + lib} if s.emulated else {"LD_PRELOAD": lib}


def race_case(how):
    """The user changes the other monitor just as the program is about to
    switch its own, stopped there (tests/e2e/grab_pause.c stops it at its
    first server grab): the switch starts from the layout with the change,
    so nothing undoes it, then or when the program ends by `how`."""
    def run(s):
        if getattr(s, "grab_pause", None) is None:
            raise Skip("the grab pause library is not built (--grab-pause)")
        before = two_monitors(s)
        change = USER_CHANGES["other_mode"]
        want = expected_after(s, before, change)
        s.x("xdotool", "mousemove", "300", "200")
        start_in(s, dict(s.env, **preload_env(s, s.grab_pause)), preexec=_no_core_dump)
        deadline = time.monotonic() + 15
        while process_state(s.prog.pid) != "T":
            check(s.prog.poll() is None, "the program ended: %s" % s.stderr_text())
            if time.monotonic() >= deadline or \
                    parse_outputs(query_of(s))["DUMMY0"][0].startswith("640x480"):
                with open("/proc/%d/maps" % s.prog.pid) as f:
                    if s.grab_pause not in f.read():
                        # A program of another architecture, under an
                        # emulator, refuses the library.
                        raise Skip("the grab pause library is not loaded into the program")
                raise Failure("the program did not stop before its server grab")
            time.sleep(0.02)
        s.x("xrandr", *change)
        changed = parse_outputs(query_of(s))["DUMMY1"]
        s.prog.send_signal(signal.SIGCONT)
        deadline = time.monotonic() + 10
        while True:
            geo = s.window_geometry()
            if geo is not None and geo[4] == "IsViewable" and \
                    parse_outputs(query_of(s))["DUMMY0"][0] == "640x480+0+0":
                break
            check(s.prog.poll() is None, "the program ended: %s" % s.stderr_text())
            check(time.monotonic() < deadline, "the program did not switch after SIGCONT")
            time.sleep(0.05)
        time.sleep(0.3)
        now = parse_outputs(query_of(s))["DUMMY1"]
        check(now == changed, "the switch undid the change: DUMMY1 %s, not %s" % (now, changed))
        end_program(s, how, (200, 200), "1024x768")
        check_verbose(s, want, "after the change under the switch and the %s" % how)
    return run


def case_no_display(s):
    # No server at all, and a display name that no server answers.
    env = no_display_env()
    number, lock = reserve_display_number()
    try:
        no_display_runs(s, env, dict(env, DISPLAY=":%d" % number))
    finally:
        os.unlink(lock)


def no_display_runs(s, env, unused):
    for name, e in (("DISPLAY unset", env), ("DISPLAY " + unused["DISPLAY"], unused)):
        try:
            r = subprocess.run([s.binary], env=e, capture_output=True, text=True,
                               timeout=10, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program kept running without a display" % name)
        lines = r.stderr.strip().splitlines()
        check(r.returncode != 0, "%s: exit status 0" % name)
        check(len(lines) == 1 and lines[0].startswith("tarnwick: no graphical display found ("),
              "%s: stderr was %r" % (name, r.stderr))
        check("DISPLAY and WAYLAND_DISPLAY are not set" in lines[0] if "unset" in name
              else "the X display %s does not answer" % unused["DISPLAY"] in lines[0],
              "%s: the line does not say why: %r" % (name, lines[0]))


def check_command_line(run, manual):
    """--help and --version print to the standard output and exit 0, any
    other argument is one line on the standard error and status 2, all of
    them without a display: a program that opened one would fail here.
    `run(args)` runs the program with those arguments and no display;
    `manual` is the usage's last line."""
    def ran(args):
        try:
            r = run(args)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program kept running" % (args,))
        return r.returncode, r.stdout.replace("\r\n", "\n"), r.stderr.replace("\r\n", "\n")

    status, out, err = ran(["--help"])
    lines = out.splitlines()
    check(status == 0 and err == "", "--help: status %s, stderr %r" % (status, err))
    check(lines and lines[0] == "usage: tarnwick [--help | --version]" and lines[-1] == manual,
          "--help printed %r" % out)
    check(any("left mouse button" in l and "quits" in l for l in lines),
          "--help does not give the controls: %r" % out)
    status, out, err = ran(["--version"])
    check(status == 0 and err == "" and re.fullmatch(r"tarnwick \d+\.\d+\.\d+\n", out),
          "--version: status %s, stdout %r, stderr %r" % (status, out, err))
    for args in (["--bogus"], ["demo"], ["--help", "--version"], ["-h"]):
        status, out, err = ran(args)
        lines = err.splitlines()
        check(status == 2 and out == "" and len(lines) == 1 and
              lines[0].startswith("tarnwick: unexpected argument") and
              lines[0].endswith("usage: tarnwick [--help | --version]"),
              "%s: status %s, stdout %r, stderr %r" % (args, status, out, err))


def no_display_env():
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR")}


def case_command_line(s):
    env = no_display_env()
    check_command_line(lambda args: subprocess.run(
        [s.binary] + args, env=env, capture_output=True, text=True, timeout=10,
        stdin=subprocess.DEVNULL), "The manual: man 6 tarnwick")


def case_shm_present(s):
    check(s.shm_check is not None, "shm_present needs --shm-check")
    r = subprocess.run([s.shm_check, "--display", s.display,
                        "--expect", "none" if s.shm is False else "shm"],
                       env=s.env, capture_output=True, text=True, timeout=40)
    print(r.stdout.strip())
    check(r.returncode == 0, "tarnwick-shm-check exited with %d: %s"
          % (r.returncode, r.stderr.strip()))


def reserve_display_number():
    """A display number that no X server answers at, held for this script:
    its lock file names this live process, so a server that looks for a
    free number (-displayfd) passes it by. Returns the number and the lock
    file, which the caller removes."""
    for n in range(150, 400):
        if os.path.exists("/tmp/.X11-unix/X%d" % n):
            continue
        lock = "/tmp/.X%d-lock" % n
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        return n, lock
    raise Failure("no free display number")


CASES = {
    "layout": case_layout,
    "trail": case_trail,
    "left_click": case_left_click,
    "sigterm": case_sigterm,
    "sigint": case_sigint,
    "sighup": case_sighup,
    "close_request": case_close_request,
    "no_display": case_no_display,
    "command_line": case_command_line,
    "shm_present": case_shm_present,
    "sigkill": crash_case(signal.SIGKILL),
    "sigsegv": crash_case(signal.SIGSEGV),
    "sigabrt": crash_case(signal.SIGABRT),
    "sigquit": case_sigquit,
    "mode_changed_meanwhile": mode_changed_meanwhile_case("sigkill"),
    "mode_changed_meanwhile_click": mode_changed_meanwhile_case("click"),
    "mode_changed_meanwhile_sigterm": mode_changed_meanwhile_case("sigterm"),
    "xvfb_1024x768": scaled_frame_case((1024, 768)),
    "xvfb_1920x1080": scaled_frame_case((1920, 1080)),
    "openbox": case_openbox,
    "weston_wayland": weston_case(native=True),
    "weston_xwayland": weston_case(native=False),
    "weston_headless": case_weston_headless,
    "weston_no_gl": case_weston_no_gl,
    "lost_x_server": case_lost_x_server,
    "lost_compositor": case_lost_compositor,
    "no_bus_left": case_no_bus_left,
    "start_notes": case_start_notes,
    "monitors_click": monitors_case("click", "DUMMY0"),
    "monitors_click_primary_right": monitors_case("click", "DUMMY1"),
    "monitors_sigterm": monitors_case("sigterm", "DUMMY0"),
    "monitors_sigterm_primary_right": monitors_case("sigterm", "DUMMY1"),
    "monitors_sigkill": monitors_case("sigkill", "DUMMY0"),
    "monitors_sigkill_primary_right": monitors_case("sigkill", "DUMMY1"),
    "monitors_pointer_on_second": monitors_case("click", "DUMMY0", monitor="DUMMY1"),
    "monitors_75hz_sigkill": monitors_case("sigkill", "DUMMY0", left_mode="1280x1024",
                                           left_rate="75.02"),
    "monitors_ctrl_z": case_monitors_ctrl_z,
    "monitors_changed_under": case_monitors_changed_under,
    "monitors_two_copies": case_monitors_two_copies,
    **{"monitors_two_copies_end_%s" % when: two_copies_quick_end_case(when)
       for when in ("at_start", "before_switch", "after_switch", "before_show")},
    **{"monitors_panning_%s" % how: panning_case(how) for how in ENDINGS},
    **{"monitors_%s_%s" % (change, how): user_change_case(change, how)
       for change in USER_CHANGES for how in ENDINGS},
    **{"monitors_race_%s" % how: race_case(how) for how in ENDINGS},
    **{"monitors_own_mode_%s" % how: own_mode_case(how) for how in ENDINGS},
    "floor_weston_headless": case_floor_weston_headless,
    "floor_no_bus_left": case_floor_no_bus_left,
}
# Cases that start a compositor of their own, and the program it is (an X
# server that is not installed is found where it is started).
OWN_SERVER = {"weston_headless": "weston", "floor_weston_headless": "weston"}
NEEDS_SERVER = {"layout", "trail", "left_click", "sigterm", "sigint", "sighup",
                "close_request", "sigkill", "sigsegv", "sigabrt", "sigquit",
                "mode_changed_meanwhile", "mode_changed_meanwhile_click",
                "mode_changed_meanwhile_sigterm", "openbox", "weston_wayland", "weston_xwayland",
                "lost_x_server", "lost_compositor", "no_bus_left", "weston_no_gl",
                "shm_present", "start_notes", "floor_no_bus_left"}

PRESENT_CHECKED = {"layout", "trail", "left_click", "sigterm", "sigint", "sighup",
                   "close_request", "xvfb_1024x768", "xvfb_1920x1080", "shm_present",
                   "start_notes"}
# Cases run a second time on a server without MIT-SHM, where the program
# presents through SDL's window surface instead of its shared-memory images.
# Not the trail: with the trail off, its sweeping screenshots there see a
# cursor 27-29 pixels wide about one run in six (24 at most is allowed),
# which the shared-memory present has not shown.
NO_SHM_TOO = {"layout", "left_click", "sigterm", "sigint", "sighup", "close_request",
              "start_notes"}
# Cases that are about the present itself, on both kinds of server.
BOTH_SERVERS = {"shm_present"}


def ctest_list():
    """The tests that CTest registers (tests/e2e/CMakeLists.txt reads them at
    configure time): one line each, the test's name and then its arguments.
    This is the one list of the cases: a new case goes into CASES, and into
    NEEDS_SERVER too if it runs on the Xvnc that main starts for it."""
    for name in CASES:
        if name in BOTH_SERVERS:
            yield "%s.shm --case %s" % (name, name)
            yield "%s.no_shm --case %s --no-shm" % (name, name)
            continue
        yield "%s --case %s" % (name, name)
        if name in NO_SHM_TOO:
            yield "%s.no_shm --case %s --no-shm" % (name, name)


def main():
    ap = argparse.ArgumentParser(description="end-to-end tests of tarnwick")
    ap.add_argument("--list", action="store_true",
                    help="print the tests for CTest, a name and its arguments a line, and exit")
    ap.add_argument("--binary")
    ap.add_argument("--case", choices=sorted(CASES))
    ap.add_argument("--no-shm", action="store_true",
                    help="start the server without the MIT-SHM extension")
    ap.add_argument("--shm-check", help="the tarnwick-shm-check program (case shm_present)")
    ap.add_argument("--floor", help="the tarnwick-floor program (cases floor_*)")
    ap.add_argument("--grab-pause",
                    help="the library that stops the program at its first server grab "
                         "(cases monitors_race_*)")
    ap.add_argument("--emulator", help="the command that runs the programs of a cross build, "
                    "as one shell line (qemu-aarch64 -L TREE)")
    args = ap.parse_args()
    if args.list:
        print("\n".join(ctest_list()))
        return 0
    if not args.binary or not args.case:
        ap.error("--binary and --case are required")
    if not os.access(args.binary, os.X_OK):
        print("run_e2e.py: no program at %s" % args.binary, file=sys.stderr)
        return 1
    if args.case in OWN_SERVER and shutil.which(OWN_SERVER[args.case]) is None:
        print("SKIPPED: %s is not installed" % OWN_SERVER[args.case])
        return SKIP
    # Ending by SIGTERM (as CTest may) still runs the clean-up below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-") as work:
        # Which present the program must take is checked on the plain X
        # servers; other cases (a window manager, Wayland, a lost server)
        # leave it to the program.
        shm = False if args.no_shm else (True if args.case in PRESENT_CHECKED else None)
        programs = {"binary": args.binary, "shm_check": args.shm_check, "floor": args.floor}
        for key, path in programs.items():
            if path and args.emulator:
                # Each program of a cross build by a launcher of its own:
                # the cases start them by one path, as they start Wine's.
                path = write_launcher(os.path.join(work, "emulated-" + key),
                                      shlex.split(args.emulator) + [os.path.abspath(path)])
            programs[key] = path and os.path.abspath(path)
        s = Session(programs["binary"], work, shm=shm, shm_check=programs["shm_check"],
                    floor=programs["floor"], emulated=bool(args.emulator))
        s.grab_pause = args.grab_pause and os.path.abspath(args.grab_pause)
        try:
            if args.case in NEEDS_SERVER:
                # Room for a window that the frame is scaled x2 into.
                s.start_server(size=(1400, 1000) if args.case == "shm_present" else DESKTOP)
            CASES[args.case](s)
        except Failure as f:
            print("FAIL %s: %s" % (args.case, f))
            if s.prog is not None:
                print("program stderr: %s" % s.stderr_text())
            return 1
        except Skip as why:
            print("SKIPPED: %s" % why)
            return SKIP
        finally:
            s.close()
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
