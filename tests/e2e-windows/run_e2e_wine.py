#!/usr/bin/env python3
"""Drives the Windows build, tarnwick.exe, under Wine on a private X server.

usage: run_e2e_wine.py --exe PATH --wine-run PATH --prefix DIR --case NAME
                       [--closer PATH] [--screenshot FILE.png]

The probes are those of tests/e2e/run_e2e.py, whose server, screen and
screenshot helpers this reuses: Xvnc at 1024x768, the screen at 640x480
while the program runs, the window "Tarnwick" covering it, the cursor at the
pointer and the wave's black bands, a right click turning the trail off and
on, a left click ending the program with the screen back at 1024x768, and a
close request from outside (--closer, a Windows program that posts WM_CLOSE)
ending it the same way, `wineboot --end-session` (as logging off) ending it
the same way, and SIGTERM, SIGHUP and SIGKILL of its Unix process, which
Wine does not pass on, leaving the screen to the program's display guard;
and on Xvfb (no 640x480 mode) the window in the middle of the desktop with
the cursor under the pointer over it, at its edge and back over it.
The Wine prefix is made before the program is timed, and the prefix's Wine
server is ended after each case, so the next case starts one on its own
display. Exits 0 on success, 1 on failure, 77 (skipped) without Xvnc.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_e2e as e2e  # noqa: E402


def write_launcher(workdir, wine_run, exe):
    """A one-line program that starts the .exe under Wine, for the shared
    Session, which starts a program without arguments."""
    path = os.path.join(workdir, "tarnwick-wine")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexec '%s' '%s'\n" % (wine_run, exe))
    os.chmod(path, 0o755)
    return path


def case_close(s, wine_run, closer):
    s.start_program()
    r = subprocess.run([wine_run, closer, "Tarnwick"], env=s.env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    e2e.check(r.returncode == 0, "the close request was not posted: %s" % r.stderr.strip())
    e2e.expect_clean_exit(s, "close request")


def wait_desktop(s, seconds):
    deadline = time.monotonic() + seconds
    while s.screen_size() != e2e.DESKTOP and time.monotonic() < deadline:
        time.sleep(0.05)
    return s.screen_size()


def killed_case(sig):
    """The Wine process is ended by a Unix signal, which Wine does not turn
    into anything the program sees: its display guard puts the desktop's
    mode back."""
    def run(s):
        s.start_program()
        s.prog.send_signal(sig)
        status = s.wait_exit(5.0)
        e2e.check(status is not None, "still running after signal %d" % sig)
        now = wait_desktop(s, 3.0)
        e2e.check(now == e2e.DESKTOP, "screen at %dx%d after signal %d" % (now + (sig,)))
        lines = e2e.wait_stderr_line(s, "tarnwick: ended at 640x480", 3.0)
        e2e.check(any(l.startswith("tarnwick: ended at 640x480") and
                      l.endswith("display restored to %dx%d" % e2e.DESKTOP) for l in lines),
                  "no line from the display guard: %r" % lines)
    return run


def case_end_session(s, wine_run):
    """wineboot --end-session, as logging off: the program restores the
    display through its Unload and exits 0."""
    s.start_program()
    r = subprocess.run([wine_run, "wineboot", "--end-session"], env=s.env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    e2e.check(r.returncode == 0, "wineboot --end-session failed: %s" % r.stderr.strip())
    e2e.expect_clean_exit(s, "end of the session")


def case_off_window(s):
    """Xvfb at 1024x768, which has no 640x480 mode: the window stays 640x480
    in the middle of the desktop. The cursor is under the pointer as it
    moves over the window, follows it out (what the system says, drawn
    clipped at the window's edge, not where it last was inside), and again
    when it comes back; a left click still ends the program."""
    s.start_server("Xvfb", e2e.DESKTOP)
    s.start_program(screen=e2e.DESKTOP, window=(640, 480))
    geo = s.window_geometry()
    x0, y0 = (e2e.DESKTOP[0] - 640) // 2, (e2e.DESKTOP[1] - 480) // 2
    e2e.check(geo[:4] == (x0, y0, 640, 480), "window at %s, not centred" % (geo[:4],))
    inside = (x0 + 300, y0 + 250)
    for tip in ((x0 + 120, y0 + 90), inside):
        e2e.settle(s, *tip)
        e2e.check_cursor_at(s.screenshot(), tip, 1)
    # Just left of the window: the cursor's right part shows at its edge,
    # on the pointer's rows, and nothing is left where it was inside.
    e2e.settle(s, x0 - 10, inside[1])
    shot = s.screenshot()
    edge = shot.cursor_count(x0, inside[1], 12, 31)
    stale = shot.cursor_count(inside[0], inside[1], 22, 31)
    e2e.check(edge >= 60 and stale < 40, "pointer left of the window: %d cursor pixels at "
              "its edge, %d where it was inside" % (edge, stale))
    # Far off the window: no cursor in it.
    e2e.settle(s, 5, 5)
    shot = s.screenshot()
    e2e.check(shot.cursor_count(x0, y0, 22, 31) < 40 and
              shot.cursor_count(x0 - 10, inside[1], 22, 31) < 40,
              "a cursor left in the window with the pointer off it")
    for tip in ((x0 + 500, y0 + 400), (x0 + 60, y0 + 300)):
        e2e.settle(s, *tip)
        e2e.check_cursor_at(s.screenshot(), tip, 1)
    s.x("xdotool", "click", "1")
    status = s.wait_exit(2.0)
    e2e.check(status == 0, "exit status %s after a left click: %s" % (status, s.stderr_text()))


def case_command_line(wine_run, exe, workdir):
    """--help, --version and a wrong argument, with no display: the text goes
    to the standard output or error that Wine hands the program."""
    env = e2e.no_display_env()

    def run(args):
        # Into files, not pipes: the Wine server that a run starts keeps its
        # copies of the program's output open for seconds after the program.
        with open(os.path.join(workdir, "out"), "w+") as out, \
                open(os.path.join(workdir, "err"), "w+") as err:
            r = subprocess.run([wine_run, exe] + args, env=env, stdout=out, stderr=err,
                               timeout=60, stdin=subprocess.DEVNULL)
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(r.args, r.returncode, out.read(), err.read())

    e2e.check_command_line(run, "More in README.txt, beside tarnwick.exe.")


def case_no_bus_left(s):
    """Without a D-Bus session bus, nothing is left running once the program
    has ended and Wine's own processes and server after it (a few seconds):
    no dbus-launch or dbus-daemon started for Wine."""
    e2e.case_no_bus_left(s, linger=20.0)


def case_screenshot(s, out):
    """Not a probe: the running program's screen as a PNG, for looking at."""
    s.start_program()
    e2e.settle(s, 320, 240)
    r = subprocess.run(["import", "-window", "root", out], env=s.env,
                       capture_output=True, timeout=20)
    e2e.check(r.returncode == 0, "import failed: %s" % r.stderr.decode(errors="replace"))
    print("screenshot in %s" % out)


CASES = {
    "layout": e2e.case_layout,
    "trail": e2e.case_trail,
    "left_click": e2e.case_left_click,
    "sigterm": killed_case(signal.SIGTERM),
    "sighup": killed_case(signal.SIGHUP),
    "sigkill": killed_case(signal.SIGKILL),
    "no_bus_left": case_no_bus_left,
}
OWN_SERVER = {"off_window": case_off_window}


def main():
    ap = argparse.ArgumentParser(description="end-to-end tests of tarnwick.exe under Wine")
    ap.add_argument("--exe", required=True)
    ap.add_argument("--wine-run", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--case", required=True, choices=sorted(CASES) + sorted(OWN_SERVER) +
                    ["close", "end_session", "screenshot", "command_line"])
    ap.add_argument("--closer", default=None)
    ap.add_argument("--screenshot", default=None)
    args = ap.parse_args()
    if args.case == "screenshot" and not args.screenshot:
        ap.error("--case screenshot needs --screenshot FILE.png")
    if args.case == "close" and not args.closer:
        ap.error("--case close needs --closer PATH")
    for path in [args.exe, args.wine_run] + ([args.closer] if args.closer else []):
        if not os.path.isfile(path):
            print("run_e2e_wine.py: no such file %s" % path, file=sys.stderr)
            return 1
    if args.case == "command_line":
        os.environ["WINEPREFIX"] = os.path.abspath(args.prefix)
        try:
            with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-wine-") as work:
                case_command_line(os.path.abspath(args.wine_run), os.path.abspath(args.exe), work)
        except e2e.Failure as f:
            print("FAIL %s: %s" % (args.case, f))
            return 1
        finally:
            subprocess.run([os.path.abspath(args.wine_run), "--kill"], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
        print("ok %s" % args.case)
        return 0
    if shutil.which("Xvnc") is None:
        print("SKIPPED: Xvnc is not installed (Debian package "
              "tigervnc-standalone-server)")
        return e2e.SKIP
    if args.case == "off_window" and shutil.which("Xvfb") is None:
        print("SKIPPED: Xvfb is not installed (Debian package xvfb)")
        return e2e.SKIP

    os.environ["WINEPREFIX"] = os.path.abspath(args.prefix)
    wine_run = os.path.abspath(args.wine_run)
    r = subprocess.run([wine_run, "--init"], stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=240)
    if r.returncode != 0:
        print("FAIL %s: cannot make the Wine prefix: %s" % (args.case, r.stderr.strip()))
        return 1

    signal_exit = lambda *_: sys.exit(1)  # noqa: E731
    e2e.signal.signal(e2e.signal.SIGTERM, signal_exit)
    with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-wine-") as work:
        launcher = write_launcher(work, wine_run, os.path.abspath(args.exe))
        s = e2e.Session(launcher, work)
        try:
            if args.case in OWN_SERVER:
                OWN_SERVER[args.case](s)
            else:
                s.start_server()
                if args.case == "screenshot":
                    case_screenshot(s, os.path.abspath(args.screenshot))
                elif args.case == "close":
                    case_close(s, wine_run, os.path.abspath(args.closer))
                elif args.case == "end_session":
                    case_end_session(s, wine_run)
                else:
                    CASES[args.case](s)
        except e2e.Failure as f:
            print("FAIL %s: %s" % (args.case, f))
            if s.prog is not None:
                print("program stderr: %s" % s.stderr_text())
            return 1
        finally:
            s.close()
            subprocess.run([wine_run, "--kill"], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
