#!/usr/bin/env python3
"""Drives the web page in a browser, as a person would.

usage: run_e2e_web.py --site DIR --capture PATH --engine E --case NAME [--out DIR]
       run_e2e_web.py --list

Serves DIR (the web build: index.html, tarnwick.js, tarnwick.wasm) on
127.0.0.1 at a port of its own, opens it in headless Chromium, or in
Firefox ESR or WebKitGTK on an Xvfb of its own (browsers.py), clicks, taps,
moves the pointer, takes screenshots and reads the canvas back. The frames
read back are held against the host build's tarnwick-capture for the same
state, and the frame-rate text is read with the digits that tool draws. No
case judges the machine's speed: only relative facts (the counter against
the loop's own rate, painted frames against the frames composed). Exits 0
on success, 1 on failure, 77 when the engine is not installed; a failing
case leaves a screenshot (and Chromium's console) in --out (the build
folder). The browser and the server end however the case ends.
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, HERE)
import run_e2e as e2e  # noqa: E402  (its screenshots' cursor checks)
from checks import SKIP, Failure, check  # noqa: E402
import browsers  # noqa: E402

# Recorded in the page before it starts: its animation frames, the loop's
# sleeps (one message each, web_desktop.js), the presents (the canvas is
# written at most once per animation frame, just before the browser paints
# it, so a readback at the present is the painted frame: `doubled` counts
# presents that shared an animation frame), and on request the first
# painted frames or a summary of each.
INSTRUMENT = """
if (!window.__tw) {
  const t = window.__tw = {presents: 0, sleeps: 0, raf: 0, putRaf: -1, doubled: 0, keep: 0,
                           frames: [], spread: null, spreadRow: 0, moved: 0};
  const tick = () => { t.raf++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  // Whether the pointer moved since the last present.
  document.addEventListener('pointermove', () => { t.moved = 1; }, true);
  // The loop's sleeps in each whole second of the clock, which is what
  // the counter counts.
  t.perSecond = {};
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function () {
    t.sleeps++;
    const s = Math.floor(Date.now() / 1000);
    t.perSecond[s] = (t.perSecond[s] || 0) + 1;
    return post.apply(this, arguments);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    t.presents++;
    t.putSecond = Math.floor(Date.now() / 1000);
    if (t.putRaf === t.raf) t.doubled++;
    t.putRaf = t.raf;
    if (t.keep > 0) {
      t.keep--;
      t.frames.push([t.sleeps, this.getImageData(0, 0, 640, 480).data]);
    }
    if (t.spread !== null) t.spread.push([cursorSpread(this.getImageData(0, 0, 640, 480).data,
                                                       t.spreadRow), t.moved]);
    t.moved = 0;
  };
  // The program's cursor is shaded in the exact greys 50, 60, ..., 250; the
  // photograph is seldom exactly grey. The widest run of columns (gaps of up
  // to 4 bridged) holding two such pixels in the 31 rows from y.
  function cursorSpread(d, y) {
    let best = 0, start = -1, prev = -100;
    for (let x = 40; x < 620; x++) {
      let n = 0;
      for (let yy = y; yy < y + 31; yy++) {
        const i = (yy * 640 + x) * 4, r = d[i];
        if (r === d[i + 1] && r === d[i + 2] && r >= 50 && r <= 250 && r % 10 === 0) n++;
      }
      if (n < 2) continue;
      if (x - prev > 5) start = x;
      prev = x;
      best = Math.max(best, x - start + 1);
    }
    return best;
  }
}
"""

# The whole canvas, or the n-th frame recorded, as base64 of its RGBA bytes.
READ_CANVAS = """
const d = arguments[0] === null
  ? document.getElementById('frame').getContext('2d').getImageData(0, 0, 640, 480).data
  : window.__tw.frames[arguments[0]][1];
let s = '';
for (let i = 0; i < d.length; i += 0x8000)
  s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return btoa(s);
"""

# The canvas as READ_CANVAS gives it, with the whole second it was painted
# in and the loop's frames in each of the two seconds before.
READ_COUNTED = """
const t = window.__tw, s = t.putSecond;
const d = document.getElementById('frame').getContext('2d').getImageData(0, 0, 640, 480).data;
let b = '';
for (let i = 0; i < d.length; i += 0x8000)
  b += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return [btoa(b), t.perSecond[s - 1] || 0, t.perSecond[s - 2] || 0];
"""

# What the page shows the user on its start and ended screens.
SCREEN_TEXT = """
const s = document.getElementById('screen');
return s && !s.hidden ? s.innerText : '';
"""

# Plain cursor, and trail: the cursor's spread on a painted frame.
PLAIN_MAX, TRAIL_MIN = 24, 40
# How long each of the pointer's steady moves takes: about a display frame.
MOVE_MS = 8
# The share of frames painted after a move that must show the trail.
TRAIL_SHARE = 0.75


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # A page that holds the demo in a frame without permission to go full
    # screen, at the top-left corner of the window.
    EMBED = (b"<!doctype html><html><head><link rel='icon' href='data:,'></head>"
             b"<body style='margin:0;background:#333'>"
             b"<iframe id='demo' src='index.html' allow=\"fullscreen 'none'\" style='position:fixed;left:0;top:0;"
             b"width:1300px;height:1000px;border:0'></iframe></body></html>")

    def do_GET(self):
        if self.path == "/embed.html":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(self.EMBED)))
            self.end_headers()
            self.wfile.write(self.EMBED)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


def rgba_to_shot(data, w=640, h=480):
    """RGBA bytes (a canvas read back) as a screenshot of their RGB."""
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[0::4], data[1::4], data[2::4]
    return e2e.Shot(w, h, bytes(rgb))


def png_to_shot(png, work):
    path = os.path.join(work, "shot.png")
    with open(path, "wb") as f:
        f.write(png)
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    check(len(rgb) == w * h * 3, "screenshot of %d bytes for %dx%d" % (len(rgb), w, h))
    return e2e.Shot(w, h, rgb)


def exact(v, ratio):
    """The nearest device-pixel offset at or before v that is a whole number
    of 1/64 CSS pixels at `ratio`."""
    for u in range(v, max(v - 64, -1), -1):
        units = u * 64 / ratio
        if abs(units - round(units)) < 1e-6:
            return u
    return v


def layout(w, h, ratio=1.0):
    """Where the page puts the frame on a stage of w x h device pixels:
    [x0, y0, width, height] and the whole factor (0 when scaled to fit).
    The largest whole factor when it fills 80% of the limiting side, else
    the limiting side filled; centred, at offsets CSS gives exactly."""
    width_limits = w * 480 <= h * 640
    k = min(w // 640, h // 480)
    if k >= 1 and (640 * k * 5 >= w * 4 if width_limits else 480 * k * 5 >= h * 4):
        pw, ph = 640 * k, 480 * k
    elif width_limits:
        k, pw, ph = 0, w, max(w * 480 // 640, 1)
    else:
        k, pw, ph = 0, max(h * 640 // 480, 1), h
    return [exact((w - pw) // 2, ratio), exact((h - ph) // 2, ratio), pw, ph], k


class Page:
    """The page in one browser, and what a case asks of it."""

    def __init__(self, b, url, work, engine):
        self.b, self.url, self.work, self.engine = b, url, work, engine
        self.ratio = b.ratio

    def js(self, script, *args):
        return self.b.js(script, *args)

    def open(self, page="index.html"):
        self.b.get(self.url + page)
        wait_for(lambda: "to start" in self.screen_text(), 20, "the start screen")
        self.js(INSTRUMENT)

    def screen_text(self):
        return self.js(SCREEN_TEXT) or ""

    def fullscreen(self):
        return self.js("return document.fullscreenElement ? document.fullscreenElement.id : null;")

    def counts(self):
        """[presents, sleeps, animation frames, presents sharing one]."""
        return self.js("const t = window.__tw; return [t.presents, t.sleeps, t.raf, t.doubled];")

    def presents(self):
        return self.counts()[0]

    def pointer(self, x, y, button=None):
        self.b.pointer(x, y, button)

    def stage_layout(self):
        """layout() for the stage as it is now, in device pixels."""
        w, h = self.js("const r = document.getElementById('stage').getBoundingClientRect();"
                       "return [r.width, r.height];")
        return layout(round(w * self.ratio), round(h * self.ratio), self.ratio)

    def canvas_box(self):
        r = self.js("const r = document.getElementById('frame').getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];")
        return [round(v * self.ratio, 6) for v in r]

    def check_box(self):
        """The canvas lies where the layout rule puts it; returns the layout.
        The browser measures boxes to 1/64 of a CSS pixel (Chromium's layout
        unit), painting them on whole device pixels."""
        box, k = self.stage_layout()
        got = self.canvas_box()
        check(all(abs(a - b) <= self.ratio / 64 + 1e-6 for a, b in zip(got, box)),
              "canvas at %s device pixels, not %s" % (got, box))
        return box, k

    def frame(self, recorded=None):
        """The canvas now (the frame painted last), or the n-th recorded."""
        return rgba_to_shot(base64.b64decode(self.js(READ_CANVAS, recorded)))

    def screenshot(self):
        return png_to_shot(self.b.screenshot_png(), self.work)

    def record_spreads(self, row):
        self.js("window.__tw.spreadRow = %d; window.__tw.spread = [];" % row)

    def spreads(self, moved=False):
        """The cursor's spread on each frame painted since record_spreads; with
        `moved`, pairs of it and whether the pointer moved before the frame."""
        s = self.js("const s = window.__tw.spread; window.__tw.spread = null; return s;")
        return s if moved else [v[0] for v in s]


def wait_for(cond, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if cond():
            return
        time.sleep(0.05)
    raise Failure("no %s after %g s" % (what, seconds))


class Capture:
    """The host build's tarnwick-capture: frames of a given state, and the
    digits of the frame-rate text."""

    def __init__(self, path, work):
        self.path, self.work = path, work
        self.templates = None

    def frame(self, phase, mouse, trail, fps=0, noblur=False):
        out = os.path.join(self.work, "capture.ppm")
        cmd = [self.path, "frame", "--phase", str(phase), "--mouse", "%d,%d" % mouse,
               "--trail", "%d,%d" % trail, "--fps", str(fps), "--format", "ppm", out]
        if noblur:
            cmd.append("--noblur")
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        data = open(out, "rb").read()
        header = b"P6\n640 480\n255\n"
        check(data.startswith(header), "tarnwick-capture wrote no 640x480 PPM")
        return data[len(header):]

    def read_fps(self, f):
        """The number of the frame-rate text at (4, 4) of frame f, or None."""
        if self.templates is None:
            # The white pixels of each digit, from the text 1234567890 over
            # two different backgrounds.
            shots = [e2e.Shot(640, 480, self.frame(p, (0, 0), (0, 0), 1234567890))
                     for p in (0, 37)]
            self.templates = {}
            for i, d in enumerate("1234567890"):
                self.templates[d] = [(dx, dy) for dy in range(16) for dx in range(8)
                                     if all(s.rgb(4 + 8 * i + dx, 4 + dy) == (255, 255, 255)
                                            for s in shots)]
        digits = ""
        for i in range(10):
            best = None
            for d, cells in self.templates.items():
                if all(f.rgb(4 + 8 * i + dx, 4 + dy) == (255, 255, 255) for dx, dy in cells):
                    if best is None or len(cells) > len(self.templates[best]):
                        best = d
            if best is None:
                break
            digits += best
        return int(digits) if digits else None


# --- the cases ---------------------------------------------------------------

def start(p, x, y, word="Click"):
    """A real click at (x, y) on the start screen; waits for the first frames."""
    text = p.screen_text()
    check("Tarnwick" in text and "%s to start." % word in text, "start screen reads %r" % text)
    p.pointer(x, y, 0)
    running(p)


def running(p):
    wait_for(lambda: p.counts()[0] > 3 and p.counts()[1] > 20, 10, "frames after the start")
    check(p.screen_text() == "", "the start screen stayed: %r" % p.screen_text())


def into_fullscreen(p):
    wait_for(lambda: p.fullscreen() == "stage", 3, "full screen after the start click")
    time.sleep(0.3)


def rates(p, seconds=2.0):
    """Presents, loop frames and animation frames a second, and the presents
    that shared an animation frame, over `seconds`."""
    c0, t0 = p.counts(), time.monotonic()
    time.sleep(seconds)
    c1, t = p.counts(), time.monotonic() - t0
    return [(c1[i] - c0[i]) / t for i in range(3)] + [c1[3]]


def case_start(p, cap):
    """The start screen, a real click, full screen, the picture where the
    layout puts it; the counter shows the loop's own rate, and the loop
    composes more frames than are painted, one painted per animation frame;
    the cursor under the pointer at three points."""
    p.open()
    check(p.fullscreen() is None, "full screen before any click")
    start(p, 800, 600)
    into_fullscreen(p)
    (x0, y0, w, h), k = p.check_box()
    check(k == 2, "scale %d on a 1600 x 1200 screen" % k)

    presents, loop, frames, doubled = rates(p)
    wait_for(lambda: (cap.read_fps(p.frame()) or 0) > 0, 3, "frame rate on the counter")
    # A frame painted in a second shows the loop's frames of the second
    # before, or of the one before that when it is the first frame of its
    # second (the text is drawn before the second is checked).
    for _ in range(3):
        data, last, before = p.js(READ_COUNTED)
        shown = cap.read_fps(rgba_to_shot(base64.b64decode(data)))
        print("loop: %.0f frames a second, the counter reads %s fps, the loop's frames of the "
              "seconds before %d and %d; %.0f painted of %.0f animation frames a second"
              % (loop, shown, last, before, presents, frames))
        check(shown is not None and min(abs(shown - last), abs(shown - before)) <= 2,
              "the counter (%s) is not the loop's count of the second before (%d, or %d)"
              % (shown, last, before))
        time.sleep(0.4)
    check(loop > frames, "the loop (%.0f a second) is not faster than the animation frames (%.0f)"
          % (loop, frames))
    check(doubled == 0, "%d presents shared an animation frame" % doubled)
    check(presents >= 0.8 * frames, "%.0f presents a second for %.0f animation frames"
          % (presents, frames))

    for fx, fy in ((320, 240), (150, 330), (500, 100)):
        p.pointer(x0 + k * fx, y0 + k * fy)
        time.sleep(0.3)
        e2e.check_cursor_at(p.screenshot(), (x0 + k * fx, y0 + k * fy), k)
        check(p.frame().cursor_pixel(fx, fy), "the frame has no cursor at %s" % ((fx, fy),))


def steady_moves(p, x0, y0, k, row, ms=MOVE_MS):
    """The pointer moved steadily to and fro along frame row `row`, 24 frame
    pixels a move (a trail far wider than the plain cursor); the cursor's
    spread on each frame painted meanwhile, and whether the pointer moved
    before it."""
    xs = list(range(80, 561, 24))
    points = [(x0 + k * x, y0 + k * row) for x in (xs + xs[::-1]) * 2]
    p.pointer(*points[0])
    time.sleep(0.2)
    p.record_spreads(row)
    p.b.moves(points, ms)
    return p.spreads(moved=True)


def trail_share(spreads):
    """Of the frames painted after a move of the pointer, the share that
    shows the trail. The others are frames before which the driver had not
    moved the pointer, as many as it is slow: a loaded machine's."""
    after_move = [s for s, moved in spreads if moved]
    check(len(after_move) > 5, "only %d frames painted after a move" % len(after_move))
    return sum(s >= TRAIL_MIN for s in after_move) / len(after_move)


def report(what, spreads):
    after_move = [s for s, moved in spreads if moved]
    print("%s: the trail on %d of %d painted frames while the pointer moved; on %d of the %d "
          "painted after a move" % (what, sum(s >= TRAIL_MIN for s, _ in spreads), len(spreads),
                                    sum(s >= TRAIL_MIN for s in after_move), len(after_move)))


def case_trail(p, cap):
    """While the pointer moves steadily, at least half of the painted frames
    show the trail; with the pointer still, none; a right click turns it off,
    another on again."""
    p.open()
    start(p, 800, 600)
    into_fullscreen(p)
    (x0, y0, w, h), k = p.check_box()
    row = 90  # through the sky, clear of the text and of grey buildings
    p.pointer(x0 + k * 300, y0 + k * row)
    time.sleep(0.2)
    p.record_spreads(row)
    n = p.presents()
    wait_for(lambda: p.presents() > n + 5, 5, "frames painted with the pointer still")
    still = p.spreads()
    check(max(still) <= PLAIN_MAX, "a trail with the pointer still (spreads %s)" % still)
    moving = steady_moves(p, x0, y0, k, row)
    report(p.engine, moving)
    share = trail_share(moving)
    check(share >= TRAIL_SHARE, "the trail on %.0f%% of the frames painted after a move"
          % (100 * share))
    check(p.counts()[3] == 0, "%d presents shared an animation frame" % p.counts()[3])
    p.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    off = steady_moves(p, x0, y0, k, row)
    check(max(s for s, _ in off) <= PLAIN_MAX, "a trail after the right click (spread %d px)"
          % max(s for s, _ in off))
    p.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    check(trail_share(steady_moves(p, x0, y0, k, row)) >= TRAIL_SHARE,
          "the trail did not come back with the second right click")


def case_controls(p, cap):
    """A right click toggles the trail; a left click ends the run, leaves
    full screen and shows the ended screen; a click starts it again; the
    context menu never opens; keys do nothing."""
    p.open()
    start(p, 800, 600)
    into_fullscreen(p)
    (x0, y0, w, h), k = p.check_box()
    row = 90  # through the sky, clear of the text and of grey buildings

    def spread_after_jumps():
        p.record_spreads(row)
        for fx in (100, 200, 300, 400, 300, 200):
            p.pointer(x0 + k * fx, y0 + k * row)
            time.sleep(0.05)
        time.sleep(0.1)
        spreads = p.spreads()
        check(len(spreads) > 2, "only %d frames painted while the pointer jumped" % len(spreads))
        return max(spreads)

    with_trail = spread_after_jumps()
    check(with_trail >= 60, "no trail behind the jumps (cursor spread %d px)" % with_trail)
    # What the browser would do with the right button's menu, seen last.
    p.js("window.__menus = []; window.addEventListener('contextmenu',"
         " e => window.__menus.push(e.defaultPrevented));")
    p.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    menus = p.js("return window.__menus;")
    check(menus == [True], "the context menu was not held back: %s" % menus)
    no_trail = spread_after_jumps()
    check(no_trail <= PLAIN_MAX, "a trail after the right click (spread %d px)" % no_trail)

    # a, space, enter, q
    p.b.keys("a", "\ue00d", "\ue007", "q")
    time.sleep(0.2)
    check(p.fullscreen() == "stage" and p.screen_text() == "", "a key changed the page")
    check(spread_after_jumps() <= PLAIN_MAX, "a key turned the trail back on")

    p.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    again = spread_after_jumps()
    check(again >= 60, "no trail after the second right click (spread %d px)" % again)

    # The middle button toggles it too.
    p.pointer(x0 + k * 300, y0 + k * row, 1)
    time.sleep(0.1)
    check(spread_after_jumps() <= PLAIN_MAX, "a trail after the middle click")

    # Left click on the black border: the end.
    p.pointer(x0 // 2, y0 // 2, 0)
    wait_for(lambda: p.fullscreen() is None, 3, "leaving full screen after the left click")
    wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen")
    text = p.screen_text()
    check("Click to start it again." in text and "A left click ends the demo" in text,
          "ended screen reads %r" % text)
    time.sleep(0.2)
    n = p.counts()[:2]
    time.sleep(0.5)
    check(p.counts()[:2] == n, "the loop runs on after the left click (%s, then %s)"
          % (n, p.counts()[:2]))

    # A click starts a fresh run: full screen again, the trail on again.
    p.pointer(700, 500, 0)
    wait_for(lambda: p.counts()[1] > n[1] + 50, 10, "frames after the second start")
    into_fullscreen(p)
    check(spread_after_jumps() >= 60, "no trail in the second run")

    # Full screen left from outside, as the browser does on Esc: the demo
    # runs on in the page's own area, laid out by the same rule.
    p.js("document.exitFullscreen();")
    wait_for(lambda: p.fullscreen() is None, 3, "leaving full screen")
    time.sleep(0.3)
    (x0, y0, w, h), k = p.check_box()
    n = p.presents()
    wait_for(lambda: p.presents() > n + 5, 3, "frames painted after full screen was left")
    check(p.screen_text() == "", "the demo stopped with full screen")
    p.pointer(x0 + max(k, 1) * 300, y0 + max(k, 1) * row, 0)
    wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen after the second run")


def case_refused(p, cap):
    """In a frame without permission to go full screen the demo runs in the
    frame's own area, scaled by the same rule; its first painted frames
    equal the native program's for the same state."""
    p.b.get(p.url + "embed.html")
    p.b.enter_frame("demo")
    wait_for(lambda: "Click to start" in p.screen_text(), 20, "the start screen")
    check("does not show it full screen" in p.screen_text(),
          "the start screen does not say that full screen is refused: %r" % p.screen_text())
    p.js(INSTRUMENT)
    p.js("window.__tw.keep = 3;")
    (x0, y0, w, h), k = layout(1300, 1000)
    click = (x0 + k * 211, y0 + k * 157)
    start(p, *click, word="Click")
    time.sleep(0.3)
    check(p.fullscreen() is None, "full screen in a frame without permission")
    p.check_box()
    # The first three painted frames: the pointer where the click was, the
    # phase the number of sleeps before the frame, the position two frames
    # back (0, 0) in the first two frames. The counter shows what it shows
    # (the loop's rate, read from the frame).
    mouse = (211, 157)
    for n in range(3):
        phase = p.js("return window.__tw.frames[%d][0];" % n)
        f = p.frame(n)
        fps = cap.read_fps(f)
        check(fps is not None, "painted frame %d shows no counter" % (n + 1))
        got = f.data
        want = cap.frame(phase, mouse, (0, 0) if phase < 2 else mouse, fps)
        diff = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
        check(diff == 0, "painted frame %d (phase %d): %d pixels differ from tarnwick-capture's"
              % (n + 1, phase, diff))
    print("the first 3 painted frames equal tarnwick-capture's, pixel for pixel")
    p.pointer(click[0] + 60, click[1] + 40)
    time.sleep(0.3)
    e2e.check_cursor_at(p.screenshot(), (click[0] + 60, click[1] + 40), k)
    p.pointer(click[0], click[1], 0)
    wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen")


def case_plain_sentence(p, cap):
    """Without WebAssembly, and without JavaScript, the page says so in one
    plain sentence instead of staying blank."""
    sentence = "Tarnwick needs JavaScript and WebAssembly, which this browser does not run."
    p.b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.WebAssembly;"})
    p.b.get(p.url)
    time.sleep(1)
    check(p.js("return typeof WebAssembly") == "undefined", "WebAssembly is still there")
    check(p.screen_text().split("\n")[0].endswith(sentence) or sentence in p.screen_text(),
          "without WebAssembly the page reads %r" % p.screen_text())
    quiet = browsers.Chromium(os.path.join(p.work, "nojs"), javascript=False)
    try:
        quiet.get(p.url)
        text = quiet.d.find_element("id", "screen").text
        check(sentence in text, "without JavaScript the page reads %r" % text)
    finally:
        quiet.close()


def check_picture(shot, box, k):
    """A screenshot of the picture at `box` (device pixels): black around
    it, not black in it, and for a whole factor every frame pixel a whole
    k x k block."""
    x0, y0, w, h = box
    check(0 <= x0 and 0 <= y0 and x0 + w <= shot.w and y0 + h <= shot.h,
          "the picture at %s is cut off on a %dx%d screen" % (box, shot.w, shot.h))
    if k:
        uneven = 0
        for fy in range(480):
            for fx in range(640):
                c = shot.rgb(x0 + k * fx, y0 + k * fy)
                if any(shot.rgb(x0 + k * fx + dx, y0 + k * fy + dy) != c
                       for dy in range(k) for dx in range(k)):
                    uneven += 1
        check(uneven == 0, "%d frame pixels are not whole %dx%d blocks" % (uneven, k, k))
    border = [(x0 - 1, y0 + 10), (x0 + w, y0 + h // 2), (x0 + 200, y0 - 1), (x0 + 200, y0 + h)]
    border = [shot.rgb(x, y) for x, y in border if 0 <= x < shot.w and 0 <= y < shot.h]
    check(all(c == (0, 0, 0) for c in border), "the border is not black: %s" % border)
    inside = sum(shot.rgb(x0 + x, y0 + h // 2) != (0, 0, 0) for x in range(w))
    check(inside > 0.75 * w, "the picture is black (%d lit pixels of %d on its middle row)"
          % (inside, w))


def screen_case(ratio, screen, want_k):
    def run(p, cap):
        """At this screen and devicePixelRatio the picture is where the layout
        rule puts it, whole and uncut: at a whole factor every picture pixel
        is a whole block of device pixels."""
        p.open()
        start(p, 100, 100)
        into_fullscreen(p)
        box, k = p.check_box()
        check(k == want_k, "scale %d on a %dx%d screen at %g, not %d" % (k, *screen, ratio, want_k))
        time.sleep(0.3)
        shot = p.screenshot()
        check(shot.w == screen[0], "screenshot %d wide, not %d" % (shot.w, screen[0]))
        check_picture(shot, box, k)
        print("%dx%d at %g: the picture at %s, %s" % (*screen, ratio, box,
              "x%d" % k if k else "scaled to fit"))
    return run


# --- a phone: Chromium's mobile emulation, touch through the browser's input --

PORTRAIT, LANDSCAPE = (390, 844, 3.0), (844, 390, 3.0)


def tap(p, x, y, fingers=1):
    pts = [(x + 60 * i, y) for i in range(fingers)]
    p.b.touch("touchStart", pts)
    time.sleep(0.05)
    p.b.touch("touchEnd", [])


def phone_start(p):
    p.open()
    text = p.screen_text()
    check("Tap to start." in text and "a tap with two fingers turns the trail off and on" in text,
          "the phone's start screen reads %r" % text)
    tap(p, 195, 300)
    running(p)
    time.sleep(0.3)
    return p.check_box()


def css_at(p, box, fx, fy):
    """CSS pixels of the frame position (fx, fy)."""
    x0, y0, w, h = box
    return ((x0 + (fx + 0.5) * w / 640) / p.ratio, (y0 + (fy + 0.5) * h / 480) / p.ratio)


def drag(p, box, row, fx_from, fx_to, step=24):
    """A finger down at frame (fx_from, row) and dragged steadily to fx_to;
    the cursor's spread on each frame painted meanwhile, and whether the
    finger moved before it."""
    x, y = css_at(p, box, fx_from, row)
    p.b.touch("touchStart", [(x, y)])
    p.record_spreads(row)
    direction = 1 if fx_to > fx_from else -1
    steps = list(range(fx_from, fx_to, direction * step)) + [fx_to]
    for fx in steps[1:]:
        # Each move waits for the page to take it, about a display frame.
        x, _ = css_at(p, box, fx, row)
        p.b.touch("touchMove", [(x, y)])
    return p.spreads(moved=True), (x, y)


def case_phone_drag(p, cap):
    """Upright, the picture spans the phone's width. A finger dragged from
    the screen's left edge is the pointer: the arrow follows it with the
    trail on at least half of the painted frames, the page neither scrolls
    nor goes back through the history, and lifting it does not end the
    demo."""
    p.b.get(p.url + "index.html?before")
    box, k = phone_start(p)
    check(box[0] == 0 and box[2] == round(PORTRAIT[0] * PORTRAIT[2]),
          "upright, the picture at %s does not span the width" % box)
    row = 90
    spreads, (x, y) = drag(p, box, row, 0, 600)
    report("phone", spreads)
    share = trail_share(spreads)
    check(share >= TRAIL_SHARE, "the trail on %.0f%% of the frames painted after a move"
          % (100 * share))
    time.sleep(0.2)
    f = p.frame()
    check(f.cursor_pixel(600, row) or f.cursor_pixel(601, row + 1),
          "the arrow is not under the finger at frame (600, %d)" % row)
    p.b.touch("touchEnd", [])
    time.sleep(0.5)
    n = p.presents()
    time.sleep(0.3)
    check(p.screen_text() == "" and p.presents() > n, "the demo ended with the drag")
    check(p.js("return location.search;") == "", "the swipe went back through the history")
    check(p.js("return [scrollX, scrollY];") == [0, 0], "the page scrolled")


def case_phone_taps(p, cap):
    """A two-finger tap turns the trail off, another on again; a tap ends
    the demo, and its ended screen speaks of taps; that tap does not start
    it again."""
    box, k = phone_start(p)
    row = 90
    tap(p, 100, 600, fingers=2)
    time.sleep(0.1)
    spreads, _ = drag(p, box, row, 100, 500)
    p.b.touch("touchEnd", [])
    check(max(s for s, _ in spreads) <= PLAIN_MAX, "a trail after the two-finger tap (spread %d)"
          % max(s for s, _ in spreads))
    check(p.screen_text() == "", "the two-finger tap ended the demo")
    tap(p, 100, 600, fingers=2)
    time.sleep(0.1)
    spreads, _ = drag(p, box, row, 500, 100)
    p.b.touch("touchEnd", [])
    check(trail_share(spreads) >= TRAIL_SHARE, "no trail after the second two-finger tap")
    tap(p, 200, 600)
    wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen after a tap")
    text = p.screen_text()
    check("Tap to start it again." in text and "A tap ends the demo" in text,
          "the ended screen reads %r" % text)
    n = p.counts()[:2]
    time.sleep(0.6)
    check(p.counts()[:2] == n and "has ended" in p.screen_text(),
          "the tap that ended the demo started it again")
    tap(p, 200, 600)
    wait_for(lambda: p.screen_text() == "" and p.counts()[1] > n[1] + 20, 10,
             "a fresh run after a tap on the ended screen")


def case_phone_landscape(p, cap):
    """On its side, the picture is a whole factor of device pixels, uncut,
    and the arrow goes where the finger drags it."""
    box, k = phone_start(p)
    check(k == 2, "on its side the factor is %d, not 2" % k)
    drag(p, box, 200, 100, 300)
    p.b.touch("touchEnd", [])
    time.sleep(0.2)
    check(p.frame().cursor_pixel(300, 200) or p.frame().cursor_pixel(301, 201),
          "the arrow is not where the finger was lifted")
    check_picture(p.screenshot(), box, k)


def case_phone_no_fullscreen(p, cap):
    """Where element full screen does not exist (iPhone Safari), the start
    screen says so, and the demo runs the same way on a stage that covers
    the viewport."""
    p.b.cdp("Page.addScriptToEvaluateOnNewDocument",
            {"source": "delete Element.prototype.requestFullscreen;"})
    p.b.get(p.url + "index.html")
    wait_for(lambda: "does not show it full screen" in p.screen_text(), 20,
             "a word on the start screen that full screen is missing")
    box, k = phone_start(p)
    check(p.fullscreen() is None, "full screen without requestFullscreen")
    stage = p.js("const r = document.getElementById('stage').getBoundingClientRect();"
                 "return [r.left, r.top, r.width, r.height, innerWidth, innerHeight];")
    check(stage[:4] == [0, 0, stage[4], stage[5]], "the stage does not cover the viewport: %s"
          % stage)
    check(box[0] == 0 and box[2] == round(PORTRAIT[0] * PORTRAIT[2]),
          "the picture at %s does not span the width" % box)
    spreads, _ = drag(p, box, 90, 100, 500)
    p.b.touch("touchEnd", [])
    check(trail_share(spreads) >= TRAIL_SHARE, "no trail while the finger moved")
    tap(p, 200, 600)
    wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen after a tap")


def case_steady(p, cap):
    """Runs of ten seconds, one after the other in fresh pages: the browser
    paints the demo throughout (WebKitGTK's web process has been seen to
    fail on a canvas written several times per display frame)."""
    rounds = 3 if p.engine == "webkit" else 1
    for r in range(rounds):
        p.open()
        start(p, 800, 600)
        last = p.presents()
        for second in range(10):
            time.sleep(1)
            try:
                now = p.presents()
            except Exception as e:
                raise Failure("run %d, second %d: the page is gone (%s)" % (r + 1, second + 1, e))
            check(now > last, "run %d, second %d: nothing painted" % (r + 1, second + 1))
            last = now
        p.pointer(10, 10, 0)
        wait_for(lambda: "has ended" in p.screen_text(), 3, "the ended screen")
    print("%d runs of 10 s, painted throughout" % rounds)


ALL, CHROMIUM = browsers.ENGINES, ("chromium",)
# name: (case, engines, the browser's screen, devicePixelRatio, phone)
CASES = {
    "start": (case_start, ALL, (1600, 1200), 1.0, None),
    "trail": (case_trail, ALL, (1600, 1200), 1.0, None),
    "controls": (case_controls, ALL, (1600, 1200), 1.0, None),
    "refused": (case_refused, ALL, (1600, 1200), 1.0, None),
    "steady": (case_steady, ALL, (1600, 1200), 1.0, None),
    "plain_sentence": (case_plain_sentence, CHROMIUM, (1600, 1200), 1.0, None),
    "ratio_1": (screen_case(1.0, (1600, 1200), 2), CHROMIUM, (1600, 1200), 1.0, None),
    "ratio_1.25": (screen_case(1.25, (1600, 1200), 2), CHROMIUM, (1600, 1200), 1.25, None),
    "ratio_2": (screen_case(2.0, (2000, 1600), 3), CHROMIUM, (2000, 1600), 2.0, None),
    "small_laptop": (screen_case(1.0, (1366, 768), 0), CHROMIUM, (1366, 768), 1.0, None),
    "under_640": (screen_case(1.0, (600, 450), 0), CHROMIUM, (600, 450), 1.0, None),
    "phone_drag": (case_phone_drag, CHROMIUM, None, None, PORTRAIT),
    "phone_taps": (case_phone_taps, CHROMIUM, None, None, PORTRAIT),
    "phone_landscape": (case_phone_landscape, CHROMIUM, None, None, LANDSCAPE),
    "phone_no_fullscreen": (case_phone_no_fullscreen, CHROMIUM, None, None, PORTRAIT),
}


def ctest_list():
    """The tests that CTest registers (tests/e2e-web/CMakeLists.txt reads
    them at configure time), a name and its arguments a line: the one list
    of the cases, each in each of its engines."""
    for name, (_, engines, *_rest) in CASES.items():
        for engine in engines:
            yield "%s.%s --engine %s --case %s" % (engine, name, engine, name)


def main():
    ap = argparse.ArgumentParser(description="end-to-end tests of the web page")
    ap.add_argument("--list", action="store_true",
                    help="print the tests for CTest, a name and its arguments a line, and exit")
    ap.add_argument("--site", help="the web build's folder")
    ap.add_argument("--capture", help="the host build's tarnwick-capture")
    ap.add_argument("--engine", choices=browsers.ENGINES, default="chromium")
    ap.add_argument("--case", choices=sorted(CASES))
    ap.add_argument("--out", help="where a failing case leaves its screenshot and console "
                    "(default: the current folder)")
    args = ap.parse_args()
    if args.list:
        print("\n".join(ctest_list()))
        return 0
    if not (args.site and args.capture and args.case):
        ap.error("--site, --capture and --case are required")
    for f in ("index.html", "tarnwick.js", "tarnwick.wasm"):
        if not os.path.isfile(os.path.join(args.site, f)):
            print("run_e2e_web.py: no %s in %s" % (f, args.site), file=sys.stderr)
            return 1
    if not os.access(args.capture, os.X_OK):
        print("run_e2e_web.py: no tarnwick-capture at %s" % args.capture, file=sys.stderr)
        return 1
    try:
        import selenium  # noqa: F401
        import websocket  # noqa: F401
    except ImportError as e:
        print("run_e2e_web.py: %s for %s (Debian: python3-selenium, python3-websocket)"
              % (e, sys.executable), file=sys.stderr)
        return 1
    for tool in ("convert", "identify"):
        if shutil.which(tool) is None:
            print("run_e2e_web.py: %s is not installed" % tool, file=sys.stderr)
            return 1
    run, engines, screen, ratio, phone = CASES[args.case]
    if args.engine not in engines:
        print("run_e2e_web.py: %s runs in %s only" % (args.case, ", ".join(engines)),
              file=sys.stderr)
        return 1
    out = os.path.abspath(args.out or os.getcwd())
    # Ending by SIGTERM (as CTest may) still closes the browser below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    handler = functools.partial(QuietHandler, directory=os.path.abspath(args.site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    name = "%s.%s" % (args.engine, args.case)
    with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-web-") as work:
        b = None
        try:
            if phone is not None:
                b = browsers.Chromium(work, mobile=phone)
            elif args.engine == "chromium":
                b = browsers.Chromium(work, screen, ratio)
            else:
                b = browsers.open_browser(args.engine, work, screen)
            p = Page(b, url, work, args.engine)
            run(p, Capture(args.capture, work))
            errors = b.console_errors()
            check(not errors, "console errors: %s" % errors)
        except browsers.Missing as m:
            print("SKIP %s: %s" % (name, m))
            return SKIP
        except Failure as f:
            print("FAIL %s: %s" % (name, f))
            if b is not None:
                os.makedirs(out, exist_ok=True)
                try:
                    with open(os.path.join(out, "e2e-web-%s.png" % name), "wb") as png:
                        png.write(b.screenshot_png())
                    print("screenshot: %s" % os.path.join(out, "e2e-web-%s.png" % name))
                except Exception as e:
                    print("no screenshot: %s" % e)
                if isinstance(b, browsers.Chromium):
                    for line in b.console():
                        print("console: %s" % line)
            return 1
        finally:
            if b is not None:
                b.close()
            server.shutdown()
    print("ok %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
