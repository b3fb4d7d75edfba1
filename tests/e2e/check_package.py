#!/usr/bin/env python3
"""Checks the Debian package and runs the program from its unpacked tree.

usage: check_package.py --deb FILE --e2e PATH [--arch ARCH] [--emulator COMMAND]

Runs lintian on FILE (any error or hardening tag fails; other warnings
are printed), reads its control fields (name, version from the file name,
architecture, a Depends worked out from the binary that names only
libraries every release it is meant for has under that name, and on
Debian 12 at versions they all have), unpacks it with `dpkg-deb -x` into a
fresh folder and checks what lands there: the program, the manual page,
the copyright (every file it names is in the sources or in the build
folder beside FILE) and changelog, the menu entry that starts
/usr/bin/tarnwick and the icons. Then runs that unpacked usr/bin/tarnwick
through the left-click case of the end-to-end tests (the display switched,
the window, a left click, the display restored). A cross build's package
(--arch arm64, armhf; amd64 by default) runs there under --emulator, as
run_e2e.py takes it. Exits 0 on success, 1 on failure.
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
from check_install import INSTALLED, SIZES, desktop_entry, files_under, png_size, run  # noqa: E402
from checks import Failure, check  # noqa: E402


# What the package may depend on: libraries that Debian 12 and 13 and
# Ubuntu 22.04 and 24.04 all have under this package name, with the same
# soname, and the oldest version among them (Ubuntu 22.04's). A Depends on
# anything else, or on a later version, would not install on all four.
PORTABLE_LIBRARIES = {
    "libc6": "2.35",
    "libgcc-s1": "12",
    "libstdc++6": "12",
    "libsdl2-2.0-0": "2.0.20",
    "libwayland-client0": "1.20.0",
    "libx11-6": "2:1.7.5",
    "libxext6": "2:1.3.4",
    "libxrandr2": "2:1.5.2",
}


def built_on_oldest():
    """Whether this machine is Debian 12, the oldest Debian the package is
    for: built there, it must install on every release of the table."""
    fields = {}
    try:
        with open("/etc/os-release") as f:
            for line in f:
                k, _, v = line.strip().partition("=")
                fields[k] = v.strip('"')
    except OSError:
        return False
    return fields.get("ID") == "debian" and fields.get("VERSION_ID") == "12"


def check_depends(depends, strict):
    """Each item of Depends is one of PORTABLE_LIBRARIES, and the program's
    display libraries are among them. With `strict`, each is asked for at
    most at the table's version; otherwise a later one is a note: built on
    a newer release, the package takes that release's C library and
    runtime (its headers pick newer symbol versions), and is for that
    release and later ones."""
    names, later = [], []
    for item in [i.strip() for i in depends.split(",") if i.strip()]:
        m = re.fullmatch(r"([a-z0-9][a-z0-9+.-]*)(?: \(>= ([^)\s]+)\))?", item)
        check(m, "Depends item %r is not one package with at most a (>= version)" % item)
        name, version = m.group(1), m.group(2)
        check(name in PORTABLE_LIBRARIES, "Depends names %s, which is not one of the libraries "
              "that every release has under that name: %s"
              % (name, ", ".join(sorted(PORTABLE_LIBRARIES))))
        if version and run(["dpkg", "--compare-versions", version, "le",
                            PORTABLE_LIBRARIES[name]]).returncode != 0:
            later.append("%s (>= %s), later than the %s of the oldest release"
                         % (name, version, PORTABLE_LIBRARIES[name]))
        names.append(name)
    for lib in ("libc6", "libsdl2-2.0-0", "libx11-6", "libxrandr2"):
        check(lib in names, "Depends %r does not name %s" % (depends, lib))
    if later:
        check(not strict, "Depends asks for %s: it would not install on every release it is "
              "for" % "; ".join(later))
        print("note: Depends asks for %s: built here, the package is for this release and "
              "later ones; built on Debian 12, it installs on all of them" % "; ".join(later))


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
    # The program is built hardened (the top CMakeLists.txt): a hardening
    # tag means a flag went missing.
    hardening = [t for t in tags if ": hardening-" in t]
    check(not hardening, "lintian finds the program unhardened:\n%s" % "\n".join(hardening))


def check_copyright(path, build):
    """Each file that the copyright notice names, other than the whole tree
    (*), is in the sources or, where the build writes it, in `build`, or in
    the host build that a cross build took it from (a file named in
    `build`'s CMakeCache.txt, such as TARNWICK_FONT_SOURCE)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    named = [p for line in re.findall(r"^Files: (.*)$", text, re.M) for p in line.split()]
    src = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    taken = []
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            taken = [l.split("=", 1)[1].strip() for l in f if ":FILEPATH=" in l]
    except OSError:
        pass
    for p in named:
        if p == "*":
            continue
        found = os.path.exists(os.path.join(src, p)) or os.path.exists(os.path.join(build, p)) or \
            any(t.endswith("/" + p) and os.path.exists(t) for t in taken)
        check(found, "the copyright notice names %s, which is neither in the sources nor in %s"
              % (p, build))


def check_tree(root):
    usr = os.path.join(root, "usr")
    files = files_under(root)
    want = {os.path.join("usr", f) for f in INSTALLED}
    check(files == want, "the package's files differ from the list: %s more, %s missing"
          % (sorted(files - want), sorted(want - files)))
    binary = os.path.join(usr, "bin", "tarnwick")
    check(os.path.isfile(binary) and os.access(binary, os.X_OK), "no program at %s" % binary)

    man = os.path.join(usr, "share", "man", "man6", "tarnwick.6.gz")
    check(os.path.isfile(man), "no manual page at %s" % man)
    with gzip.open(man, "rt", encoding="utf-8") as f:
        page = f.read()
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONTROLS", "DISPLAY",
                    "EXIT STATUS", "ENVIRONMENT", "SEE ALSO"):
        check(re.search(r"^\.SH %s$" % section, page, re.M), "the manual page has no %s" % section)
    th = re.search(r'^\.TH TARNWICK 6 "([^"]*)"', page, re.M)
    check(th and re.fullmatch(r"\d{4}-\d\d-\d\d", th.group(1)),
          "the manual page's date is %r" % (th and th.group(1)))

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
    ap.add_argument("--arch", default="amd64", help="the package's Debian architecture")
    ap.add_argument("--emulator", help="what runs a cross build's program (run_e2e.py)")
    args = ap.parse_args()
    deb, e2e = os.path.abspath(args.deb), os.path.abspath(args.e2e)
    try:
        name = re.match(r"^tarnwick_([0-9][0-9A-Za-z.+~]*)_%s\.deb$" % re.escape(args.arch),
                        os.path.basename(deb))
        check(name, "%s is not named tarnwick_<version>_%s.deb" % (deb, args.arch))
        fields = control_fields(deb)
        check(fields.get("Package") == "tarnwick", "Package is %r" % fields.get("Package"))
        check(fields.get("Version") == name.group(1), "Version %r, file name says %r"
              % (fields.get("Version"), name.group(1)))
        check(fields.get("Architecture") == args.arch, "Architecture is %r, not %s"
              % (fields.get("Architecture"), args.arch))
        depends = fields.get("Depends", "")
        print("Depends: %s" % depends)
        check_depends(depends, strict=built_on_oldest())
        check("Recommends" not in fields and "Pre-Depends" not in fields,
              "the package has Recommends or Pre-Depends: %r" % fields)

        check_lintian(deb)

        with tempfile.TemporaryDirectory(prefix="tarnwick deb ") as work:
            root = os.path.join(work, "unpacked")
            os.mkdir(root)
            r = run(["dpkg-deb", "-x", deb, root])
            check(r.returncode == 0, "dpkg-deb -x: %s" % r.stderr.strip())
            binary = check_tree(root)
            check_copyright(os.path.join(root, "usr", "share", "doc", "tarnwick", "copyright"),
                            os.path.dirname(deb))
            emulator = ["--emulator", args.emulator] if args.emulator else []
            r = run([sys.executable, e2e, "--binary", binary, "--case", "left_click"] + emulator,
                    cwd=work)
            check(r.returncode == 0, "the unpacked program: %s" % (r.stdout + r.stderr).strip())
    except Failure as e:
        print("FAIL package: %s" % e)
        return 1
    print("ok package %s" % os.path.basename(deb))
    return 0


if __name__ == "__main__":
    sys.exit(main())
