#!/usr/bin/env python3
"""Reads the resources of tarnwick.exe back with wrestool (icoutils).

usage: check_resources.py --exe FILE --version X.Y.Z

Checks that the exe carries one icon group whose images are 16, 32, 48 and
256 pixels square; a version resource whose fixed file and product versions
and whose "FileVersion" and "ProductVersion" strings are X.Y.Z; and an
application manifest that declares the program DPI-aware (per monitor) and
names the same version. Exits 0 on success, 1 on failure, 77 (skipped) when
wrestool is not installed.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from checks import SKIP, Failure, check  # noqa: E402

ICON_SIZES = [16, 32, 48, 256]
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def wrestool(*args, text=False):
    r = subprocess.run(["wrestool", *args], capture_output=True, timeout=60,
                       stdin=subprocess.DEVNULL)
    check(r.returncode == 0, "wrestool %s: %s" % (" ".join(args), r.stderr.decode().strip()))
    return r.stdout.decode() if text else r.stdout


def resource_types(exe):
    types = {}
    for line in wrestool("-l", exe, text=True).splitlines():
        fields = dict(f.split("=", 1) for f in line.split() if f.startswith("--"))
        t = int(fields["--type"])
        types[t] = types.get(t, 0) + 1
    return types


def check_icon(exe):
    # The group as an .ico file: its directory lists the images' sizes.
    ico = wrestool("-x", "-t", str(RT_GROUP_ICON), exe)
    check(len(ico) >= 6, "no icon group")
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    check(reserved == 0 and kind == 1, "the icon group is not an icon")
    sizes = []
    for i in range(count):
        w, h = struct.unpack_from("<BB", ico, 6 + 16 * i)
        check(w == h, "icon image %d is %dx%d" % (i, w or 256, h or 256))
        sizes.append(w or 256)
    check(sorted(sizes) == ICON_SIZES, "icon sizes %s, not %s" % (sorted(sizes), ICON_SIZES))


def utf16_value(data, key):
    """The string value after `key` in a StringFileInfo table."""
    k = key.encode("utf-16-le") + b"\0\0"
    at = data.find(k)
    check(at >= 0, "no %s in the version resource" % key)
    at += len(k)
    at += (4 - at % 4) % 4  # values are aligned to 32 bits
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def check_version(exe, version):
    data = wrestool("-R", "-x", "-t", str(RT_VERSION), exe)
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, "no fixed file information in the version resource")
    ms_file, ls_file, ms_prod, ls_prod = struct.unpack_from("<IIII", data, at + 8)
    quad = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    want = tuple(int(p) for p in version.split(".")) + (0,)
    check(quad(ms_file, ls_file) == want, "file version %s, not %s" % (quad(ms_file, ls_file), want))
    check(quad(ms_prod, ls_prod) == want, "product version %s" % (quad(ms_prod, ls_prod),))
    for key in ("FileVersion", "ProductVersion"):
        v = utf16_value(data, key)
        check(v == version, "%s is %r, not %r" % (key, v, version))
    check(utf16_value(data, "OriginalFilename") == "tarnwick.exe", "OriginalFilename")


def check_manifest(exe, version):
    raw = wrestool("-R", "-x", "-t", str(RT_MANIFEST), exe)
    root = ET.fromstring(raw)
    asm = "{urn:schemas-microsoft-com:asm.v1}"
    ident = root.find(asm + "assemblyIdentity")
    check(ident is not None and ident.get("version") == version + ".0",
          "the manifest's assembly version is %r" % (ident.get("version") if ident is not None
                                                     else None))
    aware = [e.text.strip() for e in root.iter()
             if e.tag.endswith("}dpiAware") and e.text]
    awareness = [e.text.strip() for e in root.iter()
                 if e.tag.endswith("}dpiAwareness") and e.text]
    check(aware and aware[0].lower() in ("true", "true/pm", "per monitor"),
          "the manifest's dpiAware is %r" % aware)
    check(awareness and awareness[0].split(",")[0].strip() in ("PerMonitorV2", "PerMonitor"),
          "the manifest's dpiAwareness is %r" % awareness)


def main():
    ap = argparse.ArgumentParser(description="resource check of tarnwick.exe")
    ap.add_argument("--exe", required=True)
    ap.add_argument("--version", required=True)
    args = ap.parse_args()
    if not shutil.which("wrestool"):
        print("SKIP resources: wrestool not installed (Debian package icoutils)")
        return SKIP
    try:
        types = resource_types(args.exe)
        check(types.get(RT_GROUP_ICON) == 1, "%s icon groups" % types.get(RT_GROUP_ICON, 0))
        check(types.get(RT_ICON) == len(ICON_SIZES), "%s icon images" % types.get(RT_ICON, 0))
        check(types.get(RT_VERSION) == 1, "%s version resources" % types.get(RT_VERSION, 0))
        check(types.get(RT_MANIFEST) == 1, "%s manifests" % types.get(RT_MANIFEST, 0))
        check_icon(args.exe)
        check_version(args.exe, args.version)
        check_manifest(args.exe, args.version)
    except Failure as e:
        print("FAIL resources: %s" % e)
        return 1
    print("ok resources")
    return 0


if __name__ == "__main__":
    sys.exit(main())
