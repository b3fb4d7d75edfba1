#!/usr/bin/env python3
"""Checks the Debian package and runs the program from its unpacked tree.

usage: check_package.py --deb FILE --e2e PATH

Runs lintian on FILE (any error fails; warnings are printed), reads its
control fields (name, version from the file name, architecture, a Depends
worked out from the binary), unpacks it with `dpkg-deb -x` into a fresh
folder and checks what lands there: the program, the manual page, the
copyright and changelog, the menu entry that starts /usr/bin/tarnwick and
the icons. Then runs that unpacked usr/bin/tarnwick through the left-click
case of the end-to-end tests (the display switched, the window, a left
click, the display restored). Exits 0 on success, 1 on failure.
"""

import argparse
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_install import SIZES, desktop_entry, png_size, run  # noqa: E402
from checks import Failure, check  # noqa: E402


def control_fields(deb):
    r = run(["dpkg-deb", "--field", deb])
    check(r.returncode == 0, "dpkg-deb --field: %s" % r.stderr.strip())
    fields, key = {}, None
    for line in r.stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def check_lintian(deb):
    lintian = shutil.which("lintian")
    check(lintian is not None, "lintian is not installed (./setup.sh package installs it)")
    r = run([lintian, "--fail-on", "error", "--display-info", deb])
    tags = [l for l in r.stdout.splitlines() if re.match(r"^[EWIPX]: ", l)]
    for tag in tags:
        print("lintian: %s" % tag)
    errors = [t for t in tags if t.startswith("E: ")]
    check(r.returncode == 0 and not errors,
          "lintian found errors:\n%s" % "\n".join(errors or [r.stdout + r.stderr]))


def check_tree(root):
    usr = os.path.join(root, "usr")
    binary = os.path.join(usr, "bin", "tarnwick")
    check(os.path.isfile(binary) and os.access(binary, os.X_OK), "no program at %s" % binary)

    man = os.path.join(usr, "share", "man", "man6", "tarnwick.6.gz")
    check(os.path.isfile(man), "no manual page at %s" % man)
    with gzip.open(man, "rt", encoding="utf-8") as f:
        page = f.read()
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "CONTROLS", "DISPLAY", "EXIT STATUS"):
        check(re.search(r"^\.SH %s$" % section, page, re.M), "the manual page has no %s" % section)

    doc = os.path.join(usr, "share", "doc", "tarnwick")
    for name in ("copyright", "changelog.gz"):
        check(os.path.isfile(os.path.join(doc, name)), "no %s in %s" % (name, doc))

    entry = os.path.join(usr, "share", "applications", "tarnwick.desktop")
    check(os.path.isfile(entry), "no menu entry at %s" % entry)
    f = desktop_entry(entry)
    check(f.get("Exec") == '"/usr/bin/tarnwick"', "Exec is %r, not the installed program"
          % f.get("Exec"))
    check(f.get("Icon") == "tarnwick", "Icon is %r" % f.get("Icon"))
    for n in SIZES:
        icon = os.path.join(usr, "share", "icons", "hicolor", "%dx%d" % (n, n), "apps",
                            "tarnwick.png")
        check(os.path.isfile(icon), "no icon at %s" % icon)
        check(png_size(icon) == (n, n), "%s is %dx%d" % ((icon,) + png_size(icon)))
    return binary


def main():
    ap = argparse.ArgumentParser(description="package check of tarnwick")
    ap.add_argument("--deb", required=True)
    ap.add_argument("--e2e", required=True)
    args = ap.parse_args()
    deb, e2e = os.path.abspath(args.deb), os.path.abspath(args.e2e)
    try:
        name = re.match(r"^tarnwick_([0-9][0-9A-Za-z.+~]*)_amd64\.deb$", os.path.basename(deb))
        check(name, "%s is not named tarnwick_<version>_amd64.deb" % deb)
        fields = control_fields(deb)
        check(fields.get("Package") == "tarnwick", "Package is %r" % fields.get("Package"))
        check(fields.get("Version") == name.group(1), "Version %r, file name says %r"
              % (fields.get("Version"), name.group(1)))
        check(fields.get("Architecture") == "amd64", "Architecture is %r"
              % fields.get("Architecture"))
        depends = fields.get("Depends", "")
        for lib in ("libc6", "libsdl2-2.0-0"):
            check(re.search(r"(^|, )%s( |,|$)" % re.escape(lib), depends),
                  "Depends %r does not name %s" % (depends, lib))
        print("Depends: %s" % depends)

        check_lintian(deb)

        with tempfile.TemporaryDirectory(prefix="tarnwick deb ") as work:
            root = os.path.join(work, "unpacked")
            os.mkdir(root)
            r = run(["dpkg-deb", "-x", deb, root])
            check(r.returncode == 0, "dpkg-deb -x: %s" % r.stderr.strip())
            binary = check_tree(root)
            r = run([sys.executable, e2e, "--binary", binary, "--case", "left_click"], cwd=work)
            check(r.returncode == 0, "the unpacked program: %s" % (r.stdout + r.stderr).strip())
    except Failure as e:
        print("FAIL package: %s" % e)
        return 1
    print("ok package %s" % os.path.basename(deb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
