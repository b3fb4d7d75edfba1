#!/usr/bin/env python3
"""Installs a build into a fresh prefix and checks what lands there.

usage: check_install.py --build DIR --cmake PATH --e2e PATH [--emulator COMMAND]

Runs `cmake --install DIR --prefix P` into a temporary P, then checks:
P/bin/tarnwick is there and runs from there (the left-click case of the
end-to-end tests against it, from another working directory, when Xvnc is
installed; otherwise its no-display answer; a cross build's under
--emulator, as run_e2e.py takes it); the menu entry names the
program, starts it by its installed path and passes desktop-file-validate
where that is installed; the icons are PNGs of their directory's size.
Exits 0 on success, 1 on failure.
"""

import argparse
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
from checks import Failure, check

SIZES = (48, 64, 128)
# Every file an install puts under its prefix, as docs/BUILDING.md lists them.
INSTALLED = {"bin/tarnwick", "share/applications/tarnwick.desktop",
             "share/man/man6/tarnwick.6.gz", "share/doc/tarnwick/copyright",
             "share/doc/tarnwick/changelog.gz"} | \
    {"share/icons/hicolor/%dx%d/apps/tarnwick.png" % (n, n) for n in SIZES}


def files_under(top):
    """Every file below `top`, as paths relative to it."""
    found = set()
    for d, _, names in os.walk(top):
        for n in names:
            found.add(os.path.relpath(os.path.join(d, n), top))
    return found


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        lines = [l.rstrip("\n") for l in f]
    check(lines and lines[0] == "[Desktop Entry]", "%s has no [Desktop Entry] group" % path)
    for line in lines[1:]:
        if line.startswith("["):
            break
        if "=" in line and not line.startswith("#"):
            k, v = line.split("=", 1)
            fields[k] = v
    return fields


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=120,
                          stdin=subprocess.DEVNULL, **kw)


def main():
    ap = argparse.ArgumentParser(description="install check of tarnwick")
    ap.add_argument("--build", required=True)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--e2e", required=True)
    ap.add_argument("--emulator", help="what runs a cross build's program (run_e2e.py)")
    args = ap.parse_args()
    emulator = ["--emulator", args.emulator] if args.emulator else []
    args.build, args.e2e = os.path.abspath(args.build), os.path.abspath(args.e2e)
    with tempfile.TemporaryDirectory(prefix="tarnwick install ") as work:
        prefix = os.path.join(work, "prefix with space")
        try:
            r = run([args.cmake, "--install", args.build, "--prefix", prefix])
            check(r.returncode == 0, "cmake --install failed: %s" % (r.stderr or r.stdout).strip())

            binary = os.path.join(prefix, "bin", "tarnwick")
            check(os.access(binary, os.X_OK), "no program at %s" % binary)

            entry = os.path.join(prefix, "share", "applications", "tarnwick.desktop")
            check(os.path.isfile(entry), "no menu entry at %s" % entry)
            f = desktop_entry(entry)
            check(f.get("Type") == "Application", "Type is %r" % f.get("Type"))
            check(f.get("Name") == "Tarnwick", "Name is %r" % f.get("Name"))
            check(f.get("Exec") == '"%s"' % binary, "Exec is %r, not the installed program"
                  % f.get("Exec"))
            check(f.get("Icon") == "tarnwick", "Icon is %r" % f.get("Icon"))
            check("Game" in f.get("Categories", "").split(";"), "Categories is %r"
                  % f.get("Categories"))
            validator = shutil.which("desktop-file-validate")
            if validator:
                r = run([validator, entry])
                check(r.returncode == 0 and not r.stdout.strip(),
                      "desktop-file-validate: %s" % (r.stdout + r.stderr).strip())

            for n in SIZES:
                icon = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (n, n),
                                    "apps", "tarnwick.png")
                check(os.path.isfile(icon), "no icon at %s" % icon)
                check(png_size(icon) == (n, n), "%s is %dx%d" % ((icon,) + png_size(icon)))

            files = files_under(prefix)
            check(files == INSTALLED, "installed files differ from the list: %s more, %s missing"
                  % (sorted(files - INSTALLED), sorted(INSTALLED - files)))

            # The installed program on its own, away from the build tree.
            if shutil.which("Xvnc"):
                r = run([sys.executable, args.e2e, "--binary", binary, "--case", "left_click"]
                        + emulator, cwd=work)
                check(r.returncode == 0, "the installed program: %s" % (r.stdout + r.stderr).strip())
            else:
                env = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
                r = run(shlex.split(args.emulator or "") + [binary], cwd=work, env=env)
                check(r.returncode != 0 and r.stderr.startswith("tarnwick: no graphical display found"),
                      "the installed program without a display: %r" % r.stderr)
            # The undo of docs/BUILDING.md: every file the manifest lists
            # goes, and none is left, whatever the prefix's name.
            manifest = os.path.join(args.build, "install_manifest.txt")
            r = subprocess.run("xargs -d '\\n' rm -- < %s" % shlex.quote(manifest), shell=True,
                               capture_output=True, text=True, timeout=60)
            check(r.returncode == 0, "removing what the manifest lists: %s" % r.stderr.strip())
            left = files_under(prefix)
            check(not left, "left after removing what the manifest lists: %s" % sorted(left))
        except Failure as e:
            print("FAIL install: %s" % e)
            return 1
    print("ok install")
    return 0


if __name__ == "__main__":
    sys.exit(main())
