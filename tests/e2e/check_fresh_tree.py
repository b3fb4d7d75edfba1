#!/usr/bin/env python3
"""Installs the Debian package on fresh minimal Debian trees and runs it there.

usage: check_fresh_tree.py --deb FILE --release NAME [--release NAME ...]
                           [--mirror URL] [--work DIR] [--keep]

For each release (bookworm, trixie, ...) makes a fresh minimal tree with
`debootstrap --variant=minbase` (the trees are made side by side, in
temporary folders under --work, by default beside FILE), installs FILE in
it as a user would, `apt-get install ./FILE`, which brings what its Depends
names from the release's own archive, and runs the installed
/usr/bin/tarnwick there: --version; without a display, its one line and
status 1; and on an Xvnc of this machine's (reached through the server's
abstract socket, with this machine's shared memory), the left-click case of the end-to-end tests: the display
switched to 640x480 through the shared-memory present, a left click, the
display restored. Prints the time of each step; the trees are removed
afterwards unless --keep. Needs root (debootstrap, chroot) and Debian's
archive; exits 0 on success, 1 on failure.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_e2e as e2e  # noqa: E402
from checks import Failure, check  # noqa: E402

# The environment of commands in a tree: nothing of this machine's but the
# terminal type.
TREE_ENV = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": "/root", "LANG": "C.UTF-8", "DEBIAN_FRONTEND": "noninteractive"}


def log(release, what):
    print("[%s] %s" % (release, what), flush=True)


class Tree:
    """A fresh minimal Debian tree under `parent`."""

    def __init__(self, release, parent, mirror=None):
        self.release = release
        self.top = tempfile.mkdtemp(prefix="fresh-%s-" % release, dir=parent)
        self.root = os.path.join(self.top, "root")
        self.mirror = mirror
        self.mounts = []
        self.maker = None
        self.started = None

    def start(self):
        """Starts debootstrap; `finish` waits for it."""
        cmd = ["debootstrap", "--variant=minbase", self.release, self.root]
        if self.mirror:
            cmd.append(self.mirror)
        self.log_path = os.path.join(self.top, "debootstrap.log")
        self.started = time.monotonic()
        with open(self.log_path, "w") as f:
            self.maker = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=f,
                                          stderr=subprocess.STDOUT)

    def finish(self):
        status = self.maker.wait()
        seconds = time.monotonic() - self.started
        if status != 0:
            with open(self.log_path) as f:
                tail = f.read().strip().splitlines()[-5:]
            raise Failure("debootstrap %s failed (%d):\n  %s"
                          % (self.release, status, "\n  ".join(tail)))
        log(self.release, "fresh minimal tree made in %.0f s: %d packages, %d MB"
            % (seconds, len(self.packages()), self.megabytes()))
        # What an installed system has and a minimal tree of Debian 12 lacks:
        # without it, "localhost" names nothing there (chromedriver's
        # clients connect to it).
        hosts = os.path.join(self.root, "etc", "hosts")
        if not os.path.exists(hosts):
            with open(hosts, "w") as f:
                f.write("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n")
        self.mount("proc", "proc")

    def mount(self, kind, where):
        """Mounts a new file system of `kind` (proc, tmpfs, sysfs) at `where`
        in the tree; `unmount` takes them all away."""
        path = os.path.join(self.root, where)
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", kind, kind, path], check=True)
        self.mounts.append(path)

    def command(self, cmd, user=None, env=None):
        """The chroot command line and environment that run `cmd` (a list,
        or a shell line) in the tree, as root or as `user`."""
        if isinstance(cmd, str):
            cmd = ["sh", "-c", cmd]
        full = dict(TREE_ENV)
        if user:
            cmd = ["setpriv", "--reuid=" + user, "--regid=" + user, "--init-groups"] + cmd
            full.update(HOME="/home/" + user, USER=user, LOGNAME=user)
        full.update(env or {})
        return ["chroot", self.root] + cmd, full

    def run(self, cmd, user=None, env=None, timeout=1800, **kw):
        args, full = self.command(cmd, user, env)
        if "input" not in kw:
            kw["stdin"] = subprocess.DEVNULL
        return subprocess.run(args, env=full, capture_output=True, text=True, timeout=timeout,
                              **kw)

    def packages(self):
        r = self.run(["dpkg-query", "-W", "-f", "${Package}\n"])
        return set(r.stdout.split())

    def installed_kib(self, packages):
        """The installed size of `packages`, as their control fields give it
        (Installed-Size, KiB): what apt reports, not the disk they use."""
        r = self.run(["dpkg-query", "-W", "-f", "${Package} ${Installed-Size}\n"])
        sizes = dict(l.partition(" ")[::2] for l in r.stdout.splitlines())
        return sum(int(sizes[p]) for p in packages if sizes.get(p, "").isdigit())

    def megabytes(self):
        r = subprocess.run(["du", "-sxm", self.root], capture_output=True, text=True)
        return int(r.stdout.split()[0]) if r.returncode == 0 else -1

    def unmount(self):
        if self.maker is not None and self.maker.poll() is None:
            self.maker.kill()
            self.maker.wait()
        while self.mounts:
            subprocess.run(["umount", "--lazy", self.mounts.pop()])

    def remove(self):
        self.unmount()
        # Nothing of this machine's may be mounted inside when it goes.
        with open("/proc/mounts") as f:
            inside = [l.split()[1] for l in f if l.split()[1].startswith(self.top + "/")]
        if inside:
            print("not removing %s: %s mounted in it" % (self.top, ", ".join(inside)))
            return
        subprocess.run(["rm", "-rf", "--one-file-system", self.top])


def install_deb(tree, deb):
    """apt-get install ./FILE in the tree, as docs/BUILDING.md says."""
    before = tree.packages()
    size = tree.megabytes()
    shutil.copy(deb, os.path.join(tree.root, "tmp"))
    start = time.monotonic()
    r = tree.run("cd /tmp && apt-get install -y ./%s" % os.path.basename(deb))
    check(r.returncode == 0, "apt-get install ./%s failed:\n%s"
          % (os.path.basename(deb), (r.stdout + r.stderr).strip()[-2000:]))
    added = tree.packages() - before
    log(tree.release, "apt-get install ./%s in %.0f s: %d packages, %.0f MB installed size "
        "(the tree grew by %d MB)" % (os.path.basename(deb), time.monotonic() - start, len(added),
                                      tree.installed_kib(added) / 1024.0, tree.megabytes() - size))
    check("tarnwick" in added, "tarnwick is not among the installed packages")


def check_program(tree, workdir):
    r = tree.run(["tarnwick", "--version"])
    check(r.returncode == 0 and r.stdout.startswith("tarnwick "),
          "tarnwick --version: status %d, %r" % (r.returncode, r.stdout + r.stderr))
    log(tree.release, "installed %s" % r.stdout.strip())

    r = tree.run(["tarnwick"], timeout=20)
    lines = r.stderr.strip().splitlines()
    check(r.returncode == 1 and len(lines) == 1 and
          lines[0].startswith("tarnwick: no graphical display found"),
          "without a display: status %d, stderr %r" % (r.returncode, r.stderr))
    log(tree.release, "without a display: status 1, %r" % lines[0])

    # The program in the tree on an X server of this machine's.
    launcher = e2e.write_launcher(os.path.join(workdir, "tarnwick-in-%s" % tree.release),
                                  ["chroot", tree.root, "/usr/bin/tarnwick"])
    s = e2e.Session(launcher, workdir, shm=True)
    try:
        s.start_server()
        e2e.case_left_click(s)
    except Failure as f:
        raise Failure("on Xvnc: %s (stderr: %s)" % (f, s.stderr_text()))
    finally:
        s.close()
    log(tree.release, "on Xvnc: switched to 640x480, a left click, restored to %dx%d"
        % e2e.DESKTOP)


def main():
    ap = argparse.ArgumentParser(description="the Debian package on fresh Debian trees")
    ap.add_argument("--deb", required=True)
    ap.add_argument("--release", action="append", required=True)
    ap.add_argument("--mirror", help="Debian archive to make the trees from "
                    "(debootstrap's own by default)")
    ap.add_argument("--work", help="folder for the trees (by default beside --deb)")
    ap.add_argument("--keep", action="store_true", help="leave the trees in place")
    args = ap.parse_args()
    deb = os.path.abspath(args.deb)
    if not os.path.isfile(deb):
        print("check_fresh_tree.py: no such file %s" % deb, file=sys.stderr)
        return 1
    if os.geteuid() != 0:
        print("check_fresh_tree.py: needs root (debootstrap and chroot)", file=sys.stderr)
        return 1
    for tool in ("debootstrap", "Xvnc", "xdotool", "xwininfo", "xrandr"):
        if shutil.which(tool) is None:
            print("check_fresh_tree.py: %s is not installed (./setup.sh package installs it)"
                  % tool, file=sys.stderr)
            return 1
    work = os.path.abspath(args.work or os.path.dirname(deb))
    os.makedirs(work, exist_ok=True)
    e2e.signal.signal(e2e.signal.SIGTERM, lambda *_: sys.exit(1))

    trees = [Tree(r, work, args.mirror) for r in args.release]
    failed = []
    try:
        for t in trees:
            t.start()
        for t in trees:
            try:
                t.finish()
                install_deb(t, deb)
                with tempfile.TemporaryDirectory(prefix="tarnwick-fresh-") as tmp:
                    check_program(t, tmp)
                print("ok fresh tree %s" % t.release, flush=True)
            except (Failure, subprocess.SubprocessError, OSError) as f:
                print("FAIL fresh tree %s: %s" % (t.release, f), flush=True)
                failed.append(t.release)
    finally:
        for t in trees:
            if args.keep:
                t.unmount()
                print("kept %s" % t.root)
            else:
                t.remove()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
