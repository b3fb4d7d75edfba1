#!/usr/bin/env python3
"""Drives the Windows build, tarnwick.exe, under Wine on a private X server.

usage: run_e2e_wine.py --exe PATH --wine-run PATH --prefix DIR --case NAME
                       [--closer PATH] [--screenshot FILE.png]
       run_e2e_wine.py --list

The probes are those of tests/e2e/run_e2e.py, whose server, screen and
screenshot helpers this reuses: Xvnc at 1024x768, the screen at 640x480
while the program runs, the window "Tarnwick" covering it, the cursor at the
pointer and the wave's black bands, a right click turning the trail off and
on, a left click ending the program with the screen back at 1024x768, and a
close request from outside (--closer, a Windows program that posts WM_CLOSE)
ending it the same way, `wineboot --end-session` (as logging off) ending it
the same way, and SIGTERM, SIGHUP and SIGKILL of its Unix process, which
Wine does not pass on, leaving the screen to the program's display guard,
which also leaves alone a mode that another program set meanwhile;
on Xvfb (no 640x480 mode, so the switch is refused) the window covering
the screen with the frame in its middle, the cursor under the pointer and
the system pointer over the black around the picture; and on Xorg's dummy
monitors the monitor under the pointer switched and every monitor back as
it was after a left click and after SIGKILL.
The Wine prefix is made before the program is timed, and the prefix's Wine
server is ended after each case, so the next case starts one on its own
display. Exits 0 on success, 1 on failure, 77 (skipped) without Xvnc.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import run_e2e as e2e  # noqa: E402


def case_close(s, wine_run, closer):
    s.start_program()
    r = subprocess.run([wine_run, closer, "Tarnwick"], env=s.env, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    e2e.check(r.returncode == 0, "the close request was not posted: %s" % r.stderr.strip())
    e2e.expect_clean_exit(s, "close request")


# The guard's line, in the words of the X11 guardian's: Wine has no signal
# to report, only the exit code it gives the killed process.
GUARD_LINE = r"tarnwick: ended(?: with status (?:\d+|0x[0-9A-F]{8}))?; "


def check_guard_line(s, said, seconds):
    """The display guard's one line on the program's stderr within
    `seconds`, saying `said` after the end it reports."""
    lines = e2e.wait_stderr_line(s, "tarnwick: ended", seconds)
    e2e.check(len(lines) == 1 and re.fullmatch(GUARD_LINE + re.escape(said), lines[0]),
              "not the display guard's one line: %r" % lines)


def killed_case(sig):
    """The Wine process is ended by a Unix signal, which Wine does not turn
    into anything the program sees: its display guard puts the desktop's
    mode back and says so in one line."""
    def run(s):
        s.start_program()
        s.prog.send_signal(sig)
        status = s.wait_exit(5.0)
        e2e.check(status is not None, "still running after signal %d" % sig)
        now = e2e.wait_screen(s, e2e.DESKTOP, 3.0)
        e2e.check(now == e2e.DESKTOP, "screen at %dx%d after signal %d" % (now + (sig,)))
        check_guard_line(s, "display restored to %dx%d" % e2e.DESKTOP, 3.0)
    return run


def case_mode_changed_meanwhile(s):
    """Another program sets 800x600 while this one runs; this one is then
    killed: its guard leaves the screen at 800x600 and says so."""
    s.start_program()
    s.x("xrandr", "-s", "800x600")
    e2e.check(e2e.wait_screen(s, (800, 600), 2.0) == (800, 600), "xrandr -s 800x600 did not take")
    s.prog.send_signal(signal.SIGKILL)
    e2e.check(s.wait_exit(5.0) is not None, "still running after SIGKILL")
    check_guard_line(s, "display left at 800x600, which someone else set", 3.0)
    time.sleep(0.3)
    e2e.check(s.screen_size() == (800, 600),
              "the guard changed the screen to %dx%d" % s.screen_size())


def case_end_session(s, wine_run):
    """wineboot --end-session, as logging off: the program restores the
    display through its Unload and exits 0."""
    s.start_program()
    r = subprocess.run([wine_run, "wineboot", "--end-session"], env=s.env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    e2e.check(r.returncode == 0, "wineboot --end-session failed: %s" % r.stderr.strip())
    e2e.expect_clean_exit(s, "end of the session")


def case_refused_switch(s):
    """Xvfb at 1024x768, which has no 640x480 mode, refuses the switch: the
    window covers the screen with the frame in its middle on black, as on
    X11. The cursor is under the pointer over the picture; the system
    pointer shows over the black around it and hides again over the
    picture; a left click on the black ends the program."""
    s.start_server("Xvfb", e2e.DESKTOP)
    s.start_program(screen=e2e.DESKTOP, window=e2e.DESKTOP)
    geo = s.window_geometry()
    e2e.check(geo[:4] == (0, 0) + e2e.DESKTOP, "window at %s, not covering the screen" % (geo[:4],))
    k, x0, y0 = e2e.fit(e2e.DESKTOP)
    e2e.wait_frame_on_screen(s, k, x0, y0)
    e2e.check_pointer_over_frame(s, k, x0, y0, ((x0 + 120, y0 + 90), (x0 + 300, y0 + 250),
                                                (x0 + 600, y0 + 400)))
    e2e.settle(s, x0 // 2, y0 // 2)
    s.x("xdotool", "click", "1")
    status = s.wait_exit(3.0)
    e2e.check(status == 0, "exit status %s after a left click: %s" % (status, s.stderr_text()))
    e2e.check(s.screen_size() == e2e.DESKTOP, "screen left at %dx%d" % s.screen_size())


def monitors_case(how, primary, monitor):
    """Two monitors (Xorg's dummy outputs), the primary `primary`, the
    pointer on `monitor`: that monitor is switched and the window covers
    it (Wine lays the other out beside it, as Windows does), and ending
    the program by a left click or SIGKILL, which leaves it to the display
    guard, leaves `xrandr --query` as it was."""
    def run(s):
        s.start_server("Xorg")
        before = e2e.lay_out(s, primary)
        print("before: %s" % e2e.parse_outputs(before))
        was = e2e.parse_outputs(before)
        x, y = (int(v) for v in was[monitor][0].split("+")[1:])
        s.x("xdotool", "mousemove", str(x + 300), str(y + 200))
        s.start_program(screen=(1664, 768), window=(640, 480))
        now = e2e.parse_outputs(s.x("xrandr", "--query"))
        print("while running: %s" % now)
        e2e.check(now[monitor][0].startswith("640x480+"), "%s is %s, not at 640x480"
                  % (monitor, now[monitor][0]))
        other = [o for o in now if o != monitor][0]
        e2e.check(now[other][0].startswith("1024x768+"), "%s is %s" % (other, now[other][0]))
        mx, my = (int(v) for v in now[monitor][0].split("+")[1:])
        geo = s.window_geometry()
        e2e.check(geo[:4] == (mx, my, 640, 480), "window at %s, not over %s" % (geo[:4], monitor))
        if how == "click":
            e2e.settle(s, mx + 200, my + 200)
            s.x("xdotool", "click", "1")
            status = s.wait_exit(5.0)
            e2e.check(status == 0, "exit status %s after the left click: %s"
                      % (status, s.stderr_text()))
        else:
            s.prog.send_signal(signal.SIGKILL)
            e2e.check(s.wait_exit(5.0) is not None, "still running after SIGKILL")
            check_guard_line(s, "display restored to 1024x768", 5.0)
        deadline = time.monotonic() + 3
        while s.x("xrandr", "--query") != before and time.monotonic() < deadline:
            time.sleep(0.05)
        e2e.check_layout_back(s, before, "left click" if how == "click" else "SIGKILL")
    return run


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
    "mode_changed_meanwhile": case_mode_changed_meanwhile,
    "no_bus_left": case_no_bus_left,
}
OWN_SERVER = {"refused_switch": case_refused_switch,
              "monitors_pointer_on_second": monitors_case("click", "DUMMY0", "DUMMY1"),
              "monitors_click_primary_right": monitors_case("click", "DUMMY1", "DUMMY0"),
              "monitors_sigkill": monitors_case("sigkill", "DUMMY0", "DUMMY0")}
# Cases that take a tool of their own, or no display; "screenshot" is for a
# person, not CTest.
WITH_TOOLS = ["close", "end_session", "command_line"]


def ctest_list():
    """The tests that CTest registers (tests/e2e-windows/CMakeLists.txt reads
    them at configure time), a name and its arguments a line: the one list
    of the cases."""
    for name in list(CASES) + WITH_TOOLS + list(OWN_SERVER):
        yield "%s --case %s" % (name, name)


def main():
    ap = argparse.ArgumentParser(description="end-to-end tests of tarnwick.exe under Wine")
    ap.add_argument("--list", action="store_true",
                    help="print the tests for CTest, a name and its arguments a line, and exit")
    ap.add_argument("--exe")
    ap.add_argument("--wine-run")
    ap.add_argument("--prefix")
    ap.add_argument("--case", choices=sorted(CASES) + sorted(OWN_SERVER) + WITH_TOOLS +
                    ["screenshot"])
    ap.add_argument("--closer", default=None)
    ap.add_argument("--screenshot", default=None)
    args = ap.parse_args()
    if args.list:
        print("\n".join(ctest_list()))
        return 0
    if not (args.exe and args.wine_run and args.prefix and args.case):
        ap.error("--exe, --wine-run, --prefix and --case are required")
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
        # The .exe under Wine, for the shared Session.
        launcher = e2e.write_launcher(os.path.join(work, "tarnwick-wine"),
                                      [wine_run, os.path.abspath(args.exe)])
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
        except e2e.Skip as why:
            print("SKIPPED: %s" % why)
            return e2e.SKIP
        finally:
            s.close()
            subprocess.run([wine_run, "--kill"], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
