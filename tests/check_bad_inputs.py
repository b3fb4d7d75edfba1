#!/usr/bin/env python3
"""Checks that a font or photograph the build cannot use stops it clearly.

usage: check_bad_inputs.py fontbake --fontbake PATH
       check_bad_inputs.py configure --source DIR [--cmake PATH]

fontbake: runs tarnwick-fontbake on a table of small BDF fonts made here.
Each bad one (no family name, a strike with no rows, no glyphs for the
counter's digits, not a font, no file) must end with status 1 and one line
on stderr naming the file, and leave no source behind; the good one must
write a source that defines tw::FixedFont().

configure: configures the program alone from DIR in fresh build trees, with
each cache option that names an input file given a path it cannot use
(missing, a folder, a file of the wrong size): the configure must fail
with an error naming the option. Then a tree configured with a bad font
path is configured again with a good one, which must succeed; and a font
file that exists but that the baker cannot use stops the build at the bake
with the baker's line naming the file, not at the link.

Exits 0 on success, 1 on failure.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from checks import Failure, check  # noqa: E402

def bdf(family=True, ascent=12, descent=4, width=8, chars="0123456789- fps"):
    """A character-cell BDF font: every glyph a `width` x (ascent + descent)
    block of stripes (a blank space)."""
    height = ascent + descent
    props = ["FONT_ASCENT %d" % ascent, "FONT_DESCENT %d" % descent, "PIXEL_SIZE %d" % height,
             "AVERAGE_WIDTH %d" % (width * 10), 'SPACING "C"']
    if family:
        props.append('FAMILY_NAME "Striped"')
    lines = ["STARTFONT 2.1", "FONT -tw-striped-medium-r-normal--%d-160-75-75-c-%d-iso10646-1"
             % (height, width * 10), "SIZE %d 75 75" % height,
             "FONTBOUNDINGBOX %d %d 0 %d" % (width, height, -descent),
             "STARTPROPERTIES %d" % len(props)] + props + ["ENDPROPERTIES",
                                                          "CHARS %d" % len(chars)]
    for c in chars:
        row = "00" if c == " " else "AA"
        lines += ["STARTCHAR U+%04X" % ord(c), "ENCODING %d" % ord(c), "SWIDTH 500 0",
                  "DWIDTH %d 0" % width, "BBX %d %d 0 %d" % (width, height, -descent),
                  "BITMAP"] + [row] * height + ["ENDCHAR"]
    lines.append("ENDFONT")
    return "\n".join(lines) + "\n"


# (name, the file's text or None for no file, accepted)
FONTS = [
    ("good.bdf", bdf(), True),
    ("no-family.bdf", bdf(family=False), False),
    ("no-rows.bdf", bdf(ascent=0, descent=0), False),
    ("no-digits.bdf", bdf(chars=" fps"), False),
    ("not-a-font.bdf", "STARTFONT nonsense\n", False),
    ("missing.bdf", None, False),
]


def check_fontbake(fontbake):
    failures = []
    with tempfile.TemporaryDirectory(prefix="tarnwick fontbake ") as work:
        for name, text, accepted in FONTS:
            font = os.path.join(work, name)
            if text is not None:
                with open(font, "w") as f:
                    f.write(text)
            out = os.path.join(work, name + ".cpp")
            r = subprocess.run([fontbake, "--font", font, "--out", out], capture_output=True,
                               text=True, timeout=60, stdin=subprocess.DEVNULL)
            lines = r.stderr.splitlines()
            try:
                if accepted:
                    check(r.returncode == 0, "status %d: %s" % (r.returncode, r.stderr.strip()))
                    with open(out) as f:
                        source = f.read()
                    check("const BitmapFont& FixedFont()" in source,
                          "the source defines no FixedFont(): %d bytes" % len(source))
                else:
                    check(r.returncode == 1 and len(lines) == 1 and font in lines[0],
                          "status %d, stderr %r" % (r.returncode, r.stderr))
                    check(not os.path.exists(out) and not os.path.exists(out + ".tmp"),
                          "a source was written")
                print("ok %s: %s" % (name, lines[-1] if lines else "no output"))
            except Failure as e:
                print("FAIL %s: %s" % (name, e))
                failures.append(name)
    return failures


def configure(cmake, source, build, options):
    return subprocess.run([cmake, "-S", source, "-B", build, "-DTARNWICK_TESTS=OFF",
                           "-DTARNWICK_BENCH=OFF", "-DTARNWICK_TOOLS=OFF"] + options,
                          capture_output=True, text=True, timeout=300, stdin=subprocess.DEVNULL)


def configure_error(r):
    """CMake's error text, its lines joined."""
    text = r.stderr
    return " ".join(text[text.find("CMake Error"):].split()) if "CMake Error" in text else ""


def check_configure(cmake, source):
    failures = []
    with tempfile.TemporaryDirectory(prefix="tarnwick configure ") as work:
        wrong_size = os.path.join(work, "photo.rgb")
        with open(wrong_size, "wb") as f:
            f.write(b"\0" * (640 * 480 * 3 - 1))
        missing = os.path.join(work, "no such file")
        cases = [
            ("TARNWICK_FONT_FILE", missing),
            ("TARNWICK_FONT_FILE", work),
            ("TARNWICK_FONT_SOURCE", missing),
            ("TARNWICK_PHOTO_PIXELS", missing),
            ("TARNWICK_PHOTO_PIXELS", wrong_size),
        ]
        for i, (option, value) in enumerate(cases):
            what = "%s=%s" % (option, os.path.basename(value))
            r = configure(cmake, source, os.path.join(work, "build-%d" % i),
                          ["-D%s=%s" % (option, value)])
            error = configure_error(r)
            try:
                check(r.returncode != 0, "the configure succeeded")
                check(error.startswith("CMake Error") and option in error and value in error,
                      "the error does not name %s and its path: %r" % (option, error[:400]))
                print("ok %s: %s" % (what, error[:160]))
            except Failure as e:
                print("FAIL %s: %s" % (what, e))
                failures.append(what)

        # The bad path once given is not kept: the good one replaces it. And
        # a file the baker cannot use stops the build at the bake.
        build = os.path.join(work, "build-again")
        bad_font = os.path.join(work, "no-family.bdf")
        with open(bad_font, "w") as f:
            f.write(bdf(family=False))
        try:
            r = configure(cmake, source, build, ["-DTARNWICK_FONT_FILE=" + missing])
            check(r.returncode != 0, "a missing font configured")
            r = configure(cmake, source, build, ["-DTARNWICK_FONT_FILE=" + bad_font])
            check(r.returncode == 0, "the configure with a font file that exists failed: %s"
                  % configure_error(r)[:400])
            r = subprocess.run([cmake, "--build", build, "--target", "tw_fixed_font"],
                               capture_output=True, text=True, timeout=600,
                               stdin=subprocess.DEVNULL)
            out = r.stdout + r.stderr
            line = "tarnwick-fontbake: '%s' has no family name" % bad_font
            check(r.returncode != 0 and line in out,
                  "the build with a font without a family: status %d, no %r in\n%s"
                  % (r.returncode, line, out[-1500:]))
            check(not os.path.exists(os.path.join(build, "raster", "fixed_font.cpp")),
                  "a font source was left behind")
            print("ok a good path after a bad one; the baker's error stops the build")
        except Failure as e:
            print("FAIL the configure again: %s" % e)
            failures.append("again")
    return failures


def main():
    ap = argparse.ArgumentParser(description="bad fonts and photographs")
    ap.add_argument("what", choices=["fontbake", "configure"])
    ap.add_argument("--fontbake")
    ap.add_argument("--source")
    ap.add_argument("--cmake", default="cmake")
    args = ap.parse_args()
    if args.what == "fontbake":
        failures = check_fontbake(args.fontbake)
        cases = len(FONTS)
    else:
        failures = check_configure(args.cmake, args.source)
        cases = 6
    print("%s: %d cases, %d failed" % (args.what, cases, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
