#!/usr/bin/env python3
"""Runs ./setup.sh, or the plain CMake build, on a fresh minimal Debian tree.

usage: check_fresh_setup.py --release NAME --mode MODE --as WHO
                            [--rev REV] [--jobs N] [--mirror URL] [--work DIR] [--keep]

Makes a fresh minimal tree of the release with debootstrap (see
check_fresh_tree.py), puts the sources of commit REV of this repository
(HEAD by default) in a home folder there, and runs `./setup.sh MODE` with
TARNWICK_JOBS=N (2 by default) as WHO:
  root   as root: it installs with apt-get itself;
  sudo   as a user who may use sudo (sudo is installed first, and the user
         may use it without a password): it installs through sudo, with no
         debconf complaint about its front end;
  user   as a user, on a tree without sudo: it prints one line naming the
         command to run as root and how many packages apt will install,
         exits 1 and builds nothing; then that command is run as it stands
         in a root shell without DEBIAN_FRONTEND or any input (it must ask
         nothing, and install as many packages as the line said), and
         ./setup.sh MODE again as the user, which now needs to install
         nothing;
  plain  no setup.sh: as root, apt-get installs the libraries that
         docs/BUILDING.md's "Other distributions" names, and as a user that
         page's plain CMake commands, read from it, build the program alone
         as written, and its build/tarnwick runs; then, the bitmap font
         moved away from Debian's path, the configure as written stops with
         an error naming TARNWICK_FONT_FILE, and with that option naming
         the font's new place the build is made and installed into
         ~/.local, whose tarnwick then runs.
No complaint from debconf about its front end, on the terminal or in
setup.sh's apt log (build/setup-apt.log).
MODE demo (and WHO plain) ends with the program on an Xvnc of this
machine's: the time from the start to the first picture is measured, and a
left click must end the program with the display restored. MODE web runs
with TARNWICK_WEB=test, its tests rather than its server. Other modes must
end with status 0. Prints what the run installed (packages, installed
size) and how long each part took. Needs root; exits 0 on success, 1 on
failure.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e  # noqa: E402
from check_fresh_tree import Tree, log  # noqa: E402
from checks import Failure, check  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
USER = "newcomer"
# docs/BUILDING.md's "Other distributions", as Debian names those libraries and tools.
PLAIN_PACKAGES = ["cmake", "g++", "make", "pkg-config", "libsdl2-dev", "libx11-dev", "libxext-dev",
                  "libxrandr-dev", "libwayland-dev", "libjpeg-dev", "libfreetype-dev",
                  "fonts-terminus-otb", "zlib1g-dev"]
# Where docs/BUILDING.md's commands are: the first indented block of
# "Other distributions" that starts with a configure.
BUILDING = os.path.join(REPO, "docs", "BUILDING.md")
MOVED_FONT = "/opt/fonts/terminus-normal.otb"


def installed_sizes(tree):
    r = tree.run(["dpkg-query", "-W", "-f", "${Package} ${Installed-Size}\n"])
    sizes = {}
    for line in r.stdout.splitlines():
        name, _, kib = line.partition(" ")
        sizes[name] = int(kib) if kib.isdigit() else 0
    return sizes


def put_sources(tree, rev, home):
    """The sources of `rev` in `home`/tarnwick, owned by whoever owns `home`."""
    dest = os.path.join(tree.root, home.lstrip("/"), "tarnwick")
    os.makedirs(dest)
    archive = subprocess.Popen(["git", "-C", REPO, "archive", "--format=tar", rev],
                               stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", dest], stdin=archive.stdout, check=True)
    check(archive.wait() == 0, "git archive %s failed" % rev)
    st = os.stat(os.path.join(tree.root, home.lstrip("/")))
    subprocess.run(["chown", "-R", "%d:%d" % (st.st_uid, st.st_gid), dest], check=True)
    return os.path.join(home, "tarnwick")


class Watched:
    """A command in the tree whose output is kept, with the time it started
    and the time its first line from CMake came (where building began)."""

    def __init__(self, tree, cmd, user, env):
        args, full = tree.command(cmd, user, env)
        self.started = time.monotonic()
        self.cmake_at = None
        self.lines = []
        self.p = subprocess.Popen(args, env=full, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.p.stdout:
            if self.cmake_at is None and line.startswith("-- "):
                self.cmake_at = time.monotonic()
            self.lines.append(line.rstrip("\n"))

    def wait(self, timeout):
        status = self.p.wait(timeout=timeout)
        self.reader.join(10)
        return status

    def tail(self, n=30):
        return "\n".join(self.lines[-n:])

    def stop(self):
        e2e.stop(self.p, 5)


def wait_picture(s, w, seconds):
    """Until the program's window covers the 640x480 screen; the seconds
    since the command started."""
    deadline = time.monotonic() + seconds
    while True:
        check(w.p.poll() is None, "ended with %s before the picture:\n%s"
              % (w.p.returncode, w.tail()))
        geo = s.window_geometry()
        if geo is not None and geo[4] == "IsViewable" and geo[2:4] == (640, 480) and \
                s.screen_size() == (640, 480):
            return time.monotonic() - w.started
        check(time.monotonic() < deadline, "no picture after %d s:\n%s" % (seconds, w.tail()))
        time.sleep(0.2)


def run_mode(tree, src, mode, user, jobs, display_session=None):
    """./setup.sh MODE in `src` as `user`, its times logged: to the picture
    (on `display_session`) for demo, else to the end. Returns the Watched
    run."""
    env = {"TARNWICK_JOBS": str(jobs)}
    if mode == "web":
        env["TARNWICK_WEB"] = "test"  # its tests, rather than a server that never ends
    if display_session is not None:
        env["DISPLAY"] = display_session.display
    cmd = "cd %s && ./setup.sh %s" % (src, mode)
    w = Watched(tree, cmd, user, env)
    try:
        if mode == "demo":
            seconds = wait_picture(display_session, w, 3600)
            built = "%.0f s to install, %.0f s to build and start" % (
                (w.cmake_at or w.started) - w.started, time.monotonic() - (w.cmake_at or w.started))
            e2e.settle(display_session, 200, 200)
            display_session.x("xdotool", "click", "1")
            status = w.wait(10)
            check(status == 0, "status %d after a left click" % status)
            check(display_session.screen_size() == e2e.DESKTOP, "the screen left at %dx%d"
                  % display_session.screen_size())
            log(tree.release, "./setup.sh demo: the first picture after %.0f s (%s), %d lines "
                "printed; a left click ended it" % (seconds, built, len(w.lines)))
        else:
            status = w.wait(3600)
            seconds = time.monotonic() - w.started
            check(status == 0, "./setup.sh %s: status %d:\n%s" % (mode, status, w.tail()))
            log(tree.release, "./setup.sh %s: status 0 after %.0f s, %d lines printed"
                % (mode, seconds, len(w.lines)))
            # CTest's count, and what it skipped.
            for line in w.lines:
                if "tests passed" in line or "***Skipped" in line:
                    log(tree.release, "  " + line.strip())
    finally:
        w.stop()
    return w


def add_user(tree, sudo):
    groups = ["-G", "sudo"] if sudo else []
    r = tree.run(["useradd", "-m", "-s", "/bin/bash"] + groups + [USER])
    check(r.returncode == 0, "useradd: %s" % r.stderr.strip())
    if sudo:
        with open(os.path.join(tree.root, "etc/sudoers.d", USER), "w") as f:
            f.write("%s ALL=(ALL) NOPASSWD: ALL\n" % USER)
        os.chmod(os.path.join(tree.root, "etc/sudoers.d", USER), 0o440)
    return "/home/" + USER


def as_root(tree, line):
    r = tree.run(line, timeout=3600)
    check(r.returncode == 0, "%s: %s" % (line, (r.stdout + r.stderr).strip()[-2000:]))
    return r


def building_commands(text):
    """The plain build's commands in docs/BUILDING.md's text, a line each,
    continuation lines joined."""
    section = text[text.index("## Other distributions"):]
    lines, block = section.splitlines(), []
    for i, line in enumerate(lines):
        if line.startswith("    cmake -S . -B build"):
            for l in lines[i:]:
                if not l.startswith("    "):
                    break
                block.append(l.strip())
            break
    check(block, "no plain build's commands in %s" % BUILDING)
    commands, part = [], ""
    for l in block:
        part += l[:-1].strip() + " " if l.endswith("\\") else l
        if not l.endswith("\\"):
            commands.append(part)
            part = ""
    return commands


def plain_build(tree, rev, jobs, s):
    """docs/BUILDING.md's plain build as written, with the libraries it names
    and the font where Debian puts it; then, the font moved away, the same
    build folder configured again as written must stop naming
    TARNWICK_FONT_FILE, and with that option naming the font's new place
    it builds and installs into ~/.local, whose tarnwick then runs."""
    home = add_user(tree, sudo=False)
    src = put_sources(tree, rev, home)
    with open(os.path.join(tree.root, src.lstrip("/"), "docs", "BUILDING.md")) as f:
        commands = building_commands(f.read())
    check(len(commands) >= 2 and commands[-1] == "build/tarnwick",
          "BUILDING.md's plain build does not end by starting build/tarnwick: %r" % commands)
    log(tree.release, "docs/BUILDING.md's commands: %s" % " && ".join(commands))
    before = installed_sizes(tree)
    start = time.monotonic()
    as_root(tree, "apt-get install -y -qq --no-install-recommends " + " ".join(PLAIN_PACKAGES))
    report_installed(tree, before, time.monotonic() - start, "the plain build's libraries")

    start = time.monotonic()
    r = tree.run("cd %s && %s" % (src, " && ".join(commands[:-1])), user=USER, timeout=3600)
    check(r.returncode == 0, "the plain build as written failed:\n%s"
          % (r.stdout + r.stderr)[-3000:])
    log(tree.release, "the plain build as written: %.0f s" % (time.monotonic() - start))
    args, _ = tree.command(["sh", "-c", "cd %s && exec %s" % (src, commands[-1])], USER)
    s.binary = e2e.write_launcher(os.path.join(s.workdir, "tarnwick-plain"), args)
    e2e.case_left_click(s)
    log(tree.release, "build/tarnwick: switched to 640x480, a left click, restored")

    # The font where another system might keep it, not where the build looks.
    as_root(tree, "mkdir -p %s && mv /usr/share/fonts/opentype/terminus/terminus-normal.otb %s"
            % (os.path.dirname(MOVED_FONT), MOVED_FONT))
    r = tree.run("cd %s && %s" % (src, commands[0]), user=USER, timeout=600)
    out = " ".join((r.stdout + r.stderr).split())
    check(r.returncode != 0 and "TARNWICK_FONT_FILE: no such file" in out,
          "configured again without the font: status %d, no error naming TARNWICK_FONT_FILE:\n%s"
          % (r.returncode, out[-1500:]))
    log(tree.release, "without the font at its path, the configure stops: %s"
        % out[out.index("TARNWICK_FONT_FILE: no such file"):][:100])
    start = time.monotonic()
    r = tree.run("cd %s && %s -DTARNWICK_FONT_FILE=%s && cmake --build build -j%d && "
                 "cmake --install build --prefix ~/.local" % (src, commands[0], MOVED_FONT, jobs),
                 user=USER, timeout=3600)
    check(r.returncode == 0, "the build with TARNWICK_FONT_FILE failed:\n%s"
          % (r.stdout + r.stderr)[-3000:])
    log(tree.release, "with -DTARNWICK_FONT_FILE=%s, built and installed into ~/.local: %.0f s"
        % (MOVED_FONT, time.monotonic() - start))
    binary = os.path.join(home, ".local/bin/tarnwick")
    r = tree.run([binary, "--version"], user=USER)
    check(r.returncode == 0 and r.stdout.startswith("tarnwick "), "%s --version: %r"
          % (binary, r.stdout + r.stderr))
    args, _ = tree.command([binary], USER)
    s.binary = e2e.write_launcher(os.path.join(s.workdir, "tarnwick-plain"), args)
    e2e.case_left_click(s)
    log(tree.release, "~/.local/bin/tarnwick: switched to 640x480, a left click, restored")


def report_installed(tree, before, seconds, what):
    after = installed_sizes(tree)
    added = {p: k for p, k in after.items() if p not in before}
    log(tree.release, "%s: %d packages added, %.0f MB installed, in %.0f s"
        % (what, len(added), sum(added.values()) / 1024.0, seconds))
    return len(added)


def main():
    ap = argparse.ArgumentParser(description="setup.sh on a fresh Debian tree")
    ap.add_argument("--release", required=True)
    ap.add_argument("--mode", required=True)
    ap.add_argument("--as", dest="who", required=True, choices=["root", "sudo", "user", "plain"])
    ap.add_argument("--rev", default="HEAD")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--mirror")
    ap.add_argument("--work", default=os.path.join(REPO, "build"))
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    if os.geteuid() != 0:
        print("check_fresh_setup.py: needs root (debootstrap and chroot)", file=sys.stderr)
        return 1
    os.makedirs(args.work, exist_ok=True)
    e2e.signal.signal(e2e.signal.SIGTERM, lambda *_: sys.exit(1))
    tree = Tree(args.release, os.path.abspath(args.work), args.mirror)
    try:
        with tempfile.TemporaryDirectory(prefix="tarnwick-fresh-") as tmp:
            s = e2e.Session(None, tmp)
            try:
                tree.start()
                tree.finish()
                # What Xvnc, weston and SDL expect of a system beside /proc.
                tree.mount("tmpfs", "dev/shm")
                tree.mount("sysfs", "sys")
                if args.mode == "demo" or args.who == "plain":
                    s.start_server()
                if args.who == "plain":
                    plain_build(tree, args.rev, args.jobs, s)
                    print("ok fresh setup %s plain" % args.release)
                    return 0

                if args.who == "sudo":
                    as_root(tree, "apt-get install -y -qq sudo")
                user = None if args.who == "root" else USER
                home = "/root" if user is None else add_user(tree, sudo=args.who == "sudo")
                src = put_sources(tree, args.rev, home)
                before = installed_sizes(tree)

                asked = []  # what the command of the user's line printed
                if args.who == "user":
                    r = tree.run("cd %s && ./setup.sh %s" % (src, args.mode), user=USER)
                    lines = r.stderr.strip().splitlines()
                    check(r.returncode == 1 and len(lines) == 1 and r.stdout == "",
                          "without sudo: status %d, stdout %r, stderr %r"
                          % (r.returncode, r.stdout, r.stderr))
                    marker = "as root, run: "
                    check(marker in lines[0], "the line names no command: %r" % lines[0])
                    check(not os.path.exists(os.path.join(tree.root, src.lstrip("/"), "build")),
                          "build/ was made")
                    log(tree.release, "without sudo: status 1, %r" % lines[0])
                    start = time.monotonic()
                    # As a person would: the command as it stands, in a root
                    # shell that has no DEBIAN_FRONTEND of its own and no
                    # input to give; it must ask nothing.
                    r = as_root(tree, "env -u DEBIAN_FRONTEND sh -c %s"
                                % shlex.quote(lines[0].split(marker, 1)[1]))
                    asked = (r.stdout + r.stderr).splitlines()
                    added = report_installed(tree, before, time.monotonic() - start,
                                             "the command it named, as root")
                    counted = re.search(r"\((\d+) with their dependencies\)", lines[0])
                    check(counted and int(counted.group(1)) == added,
                          "the line counts %s packages; the command installed %d"
                          % (counted and counted.group(1), added))
                    before = installed_sizes(tree)

                w = run_mode(tree, src, args.mode, user, args.jobs,
                             display_session=s if args.mode == "demo" else None)
                if args.who == "user":
                    check(installed_sizes(tree).keys() == before.keys(),
                          "the second run installed something")
                else:
                    report_installed(tree, before, (w.cmake_at or time.monotonic()) - w.started,
                                     "./setup.sh %s as %s" % (args.mode, args.who))
                # setup.sh keeps apt's lines in its log, the command of the
                # user's line on the terminal.
                apt_log = os.path.join(tree.root, src.lstrip("/"), "build", "setup-apt.log")
                logged = []
                if os.path.exists(apt_log):
                    with open(apt_log, errors="replace") as f:
                        logged = f.read().splitlines()
                complaints = [l for l in w.lines + logged + asked
                              if "debconf: unable to initialize" in l]
                check(not complaints, "debconf complained: %r" % complaints[:3])
            finally:
                s.close()
        print("ok fresh setup %s %s as %s" % (args.release, args.mode, args.who))
        return 0
    except (Failure, subprocess.SubprocessError, OSError) as f:
        print("FAIL fresh setup %s %s as %s: %s" % (args.release, args.mode, args.who, f))
        return 1
    finally:
        if args.keep:
            tree.unmount()
            print("kept %s" % tree.root)
        else:
            tree.remove()


if __name__ == "__main__":
    sys.exit(main())
