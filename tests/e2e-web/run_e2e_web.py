#!/usr/bin/env python3
"""Drives the web page in Debian's headless Chromium, as a person would.

usage: run_e2e_web.py --site DIR --capture PATH --case NAME
       run_e2e_web.py --list

Serves DIR (the web build: index.html, tarnwick.js, tarnwick.wasm) on
127.0.0.1 at a port of its own, opens it in headless Chromium through
selenium and chromedriver, clicks, moves the pointer, takes screenshots and
reads the canvas back. The frames read back are held against the host
build's tarnwick-capture for the same state, and the frame-rate text is read
with the digits that tool draws. Exits 0 on success, 1 on failure. The
browser and the server end however the case ends.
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import run_e2e as e2e  # noqa: E402  (its screenshots' cursor checks)
from checks import Failure, check  # noqa: E402

# Recorded in the page before it starts: the number of presents, and on
# request the canvas read back right after a present, or a summary of it.
INSTRUMENT = """
if (!window.__tw) {
  window.__tw = {presents: 0, keep: 0, frames: [], spread: null};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    const t = window.__tw;
    t.presents++;
    if (t.keep > 0) {
      t.keep--;
      t.frames.push(this.getImageData(0, 0, 640, 480).data);
    }
    if (t.spread !== null) t.spread.push(cursorSpread(this.getImageData(0, 0, 640, 480).data,
                                                      t.spreadRow));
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

# The whole canvas, as base64 of its RGBA bytes.
READ_CANVAS = """
const d = arguments[0] === null
  ? document.getElementById('frame').getContext('2d').getImageData(0, 0, 640, 480).data
  : window.__tw.frames[arguments[0]];
let s = '';
for (let i = 0; i < d.length; i += 0x8000)
  s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return btoa(s);
"""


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


class Browser:
    def __init__(self, url, work, screen=(1600, 1200), ratio=1.0, javascript=True):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.url, self.work, self.ratio = url, work, ratio
        w, h = screen
        o = webdriver.ChromeOptions()
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio",
                  "--window-size=%d,%d" % (round(w / ratio), round(h / ratio)),
                  "--screen-info={%dx%d devicePixelRatio=%g}" % (w, h, ratio),
                  "--user-data-dir=" + os.path.join(work, "profile")]:
            o.add_argument(a)
        o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if not javascript:
            o.add_experimental_option(
                "prefs", {"profile.managed_default_content_settings.javascript": 2})
        self.d = webdriver.Chrome(options=o, service=Service(shutil.which("chromedriver")))
        self.d.set_script_timeout(30)

    def close(self):
        try:
            self.d.quit()
        except Exception:
            pass

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def open(self, page="index.html"):
        self.d.get(self.url + page)
        wait_for(lambda: "Click to start" in self.screen_text(), 20, "the start screen")
        self.js(INSTRUMENT)

    def screen_text(self):
        return self.js("const s = document.getElementById('screen');"
                       "return s && !s.hidden ? s.innerText : '';") or ""

    def fullscreen(self):
        return self.js("return document.fullscreenElement ? document.fullscreenElement.id : null;")

    def presents(self):
        return self.js("return window.__tw.presents;")

    def pointer(self, x, y, button=None):
        """Moves the pointer to (x, y) CSS pixels of the viewport; presses
        and releases `button` there (0 left, 1 middle, 2 right)."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.mouse_button import MouseButton
        a = ActionBuilder(self.d, duration=0)
        a.pointer_action.move_to_location(x, y)
        if button is not None:
            b = {0: MouseButton.LEFT, 1: MouseButton.MIDDLE, 2: MouseButton.RIGHT}[button]
            a.pointer_action.pointer_down(b).pointer_up(b)
        a.perform()

    def stage_fit(self):
        """fit() for the stage as it is now, in device pixels."""
        w, h = self.js("const r = document.getElementById('stage').getBoundingClientRect();"
                       "return [r.width, r.height];")
        return fit(round(w * self.ratio), round(h * self.ratio))

    def canvas_box(self):
        r = self.js("const r = document.getElementById('frame').getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];")
        return [v * self.ratio for v in r]

    def frame(self, recorded=None):
        """The canvas now, or the n-th frame recorded after a present."""
        return rgba_to_shot(base64.b64decode(self.js(READ_CANVAS, recorded)))

    def screenshot(self):
        png = self.d.get_screenshot_as_png()
        path = os.path.join(self.work, "shot.png")
        with open(path, "wb") as f:
            f.write(png)
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                              capture_output=True, text=True).stdout.split()
        w, h = int(size[0]), int(size[1])
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                             capture_output=True).stdout
        check(len(rgb) == w * h * 3, "screenshot of %d bytes for %dx%d" % (len(rgb), w, h))
        return e2e.Shot(w, h, rgb)

    def console_errors(self):
        return [e["message"] for e in self.d.get_log("browser") if e["level"] == "SEVERE"]


def wait_for(cond, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if cond():
            return
        time.sleep(0.05)
    raise Failure("no %s after %g s" % (what, seconds))


def fit(w, h):
    """The frame's whole scale and top-left corner on a stage of w x h
    device pixels."""
    k = max(1, min(w // 640, h // 480))
    return k, max(0, (w - 640 * k) // 2), max(0, (h - 480 * k) // 2)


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

def start(b, x, y):
    """A real click at (x, y) on the start screen; waits for the first frames."""
    check("Tarnwick" in b.screen_text() and "Click to start." in b.screen_text(),
          "start screen reads %r" % b.screen_text())
    b.pointer(x, y, 0)
    wait_for(lambda: b.presents() > 50, 10, "frames after the start click")
    check(b.screen_text() == "", "the start screen stayed: %r" % b.screen_text())


def loop_rate(b, seconds=2.0):
    n0, t0 = b.presents(), time.monotonic()
    time.sleep(seconds)
    return (b.presents() - n0) / (time.monotonic() - t0)


def case_start(b, cap):
    """The start screen, a real click, full screen, hundreds of frames a
    second on the counter, the cursor under the pointer at three points."""
    b.open()
    check(b.fullscreen() is None, "full screen before any click")
    start(b, 800, 600)
    wait_for(lambda: b.fullscreen() == "stage", 3, "full screen after the start click")
    time.sleep(0.2)
    k, x0, y0 = b.stage_fit()
    box = b.canvas_box()
    check(box == [x0, y0, 640 * k, 480 * k], "canvas at %s, not %s" % (box, [x0, y0, 640 * k, 480 * k]))

    rate = loop_rate(b)
    wait_for(lambda: (cap.read_fps(b.frame()) or 0) > 0, 3, "frame rate on the counter")
    shown = cap.read_fps(b.frame())
    print("loop: %.0f presents a second; the counter reads %s fps" % (rate, shown))
    check(shown is not None and shown >= 300, "the counter reads %s fps, not hundreds" % shown)
    check(abs(shown - rate) < 0.25 * rate, "the counter (%s) is not the loop's rate (%.0f)"
          % (shown, rate))

    for fx, fy in ((320, 240), (150, 330), (500, 100)):
        b.pointer(x0 + k * fx, y0 + k * fy)
        time.sleep(0.3)
        e2e.check_cursor_at(b.screenshot(), (x0 + k * fx, y0 + k * fy), k)
        f = b.frame()
        check(f.cursor_pixel(fx, fy), "the frame has no cursor at %s" % ((fx, fy),))


def case_controls(b, cap):
    """A right click toggles the trail; a left click ends the run, leaves
    full screen and shows the ended screen; a click starts it again; the
    context menu never opens; keys do nothing."""
    b.open()
    start(b, 800, 600)
    wait_for(lambda: b.fullscreen() == "stage", 3, "full screen after the start click")
    time.sleep(0.2)
    k, x0, y0 = b.stage_fit()
    row = 90  # through the sky, clear of the text and of grey buildings

    def spread_after_jumps():
        b.js("window.__tw.spreadRow = %d; window.__tw.spread = [];" % row)
        for fx in (100, 200, 300, 400, 300, 200):
            b.pointer(x0 + k * fx, y0 + k * row)
            time.sleep(0.05)
        time.sleep(0.1)
        spreads = b.js("const s = window.__tw.spread; window.__tw.spread = null; return s;")
        check(len(spreads) > 20, "only %d frames while the pointer jumped" % len(spreads))
        return max(spreads)

    with_trail = spread_after_jumps()
    check(with_trail >= 60, "no trail behind the jumps (cursor spread %d px)" % with_trail)
    # What the browser would do with the right button's menu, seen last.
    b.js("window.__menus = []; window.addEventListener('contextmenu',"
         " e => window.__menus.push(e.defaultPrevented));")
    b.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    check(b.js("return window.__menus;") == [True], "the context menu was not held back: %s"
          % b.js("return window.__menus;"))
    no_trail = spread_after_jumps()
    check(no_trail <= 24, "a trail after the right click (spread %d px)" % no_trail)

    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    ActionChains(b.d).send_keys("a", Keys.SPACE, Keys.ENTER, "q").perform()
    time.sleep(0.2)
    check(b.fullscreen() == "stage" and b.screen_text() == "", "a key changed the page")
    check(spread_after_jumps() <= 24, "a key turned the trail back on")

    b.pointer(x0 + k * 300, y0 + k * row, 2)
    time.sleep(0.1)
    again = spread_after_jumps()
    check(again >= 60, "no trail after the second right click (spread %d px)" % again)

    # The middle button toggles it too.
    b.pointer(x0 + k * 300, y0 + k * row, 1)
    time.sleep(0.1)
    check(spread_after_jumps() <= 24, "a trail after the middle click")

    # Left click on the black border: the end.
    b.pointer(x0 // 2, y0 // 2, 0)
    wait_for(lambda: b.fullscreen() is None, 3, "leaving full screen after the left click")
    wait_for(lambda: "has ended" in b.screen_text(), 3, "the ended screen")
    check("Click to start it again." in b.screen_text(), "ended screen reads %r" % b.screen_text())
    time.sleep(0.2)
    n = b.presents()
    time.sleep(0.5)
    check(b.presents() == n, "the loop runs on after the left click (%d presents)"
          % (b.presents() - n))

    # A click starts a fresh run: full screen again, the trail on again.
    b.pointer(700, 500, 0)
    wait_for(lambda: b.presents() > n + 50, 10, "frames after the second start")
    wait_for(lambda: b.fullscreen() == "stage", 3, "full screen after the second start")
    check(spread_after_jumps() >= 60, "no trail in the second run")

    # Full screen left from outside, as the browser does on Esc: the demo
    # runs on in the page's own area, laid out by the same rule.
    b.js("document.exitFullscreen();")
    wait_for(lambda: b.fullscreen() is None, 3, "leaving full screen")
    time.sleep(0.3)
    k, x0, y0 = b.stage_fit()
    box = b.canvas_box()
    check(box == [x0, y0, 640 * k, 480 * k], "canvas in the page at %s, not %s"
          % (box, [x0, y0, 640 * k, 480 * k]))
    n = b.presents()
    time.sleep(0.3)
    check(b.presents() > n + 50 and b.screen_text() == "", "the demo stopped with full screen")
    b.pointer(x0 + k * 300, y0 + k * row, 0)
    wait_for(lambda: "has ended" in b.screen_text(), 3, "the ended screen after the second run")


def case_refused(b, cap):
    """In a frame without permission to go full screen the demo runs in the
    frame's own area, scaled by the same rule; its first frames equal the
    native program's for the same state."""
    b.d.get(b.url + "embed.html")
    b.d.switch_to.frame(b.d.find_element("id", "demo"))
    wait_for(lambda: "Click to start" in b.screen_text(), 20, "the start screen")
    b.js(INSTRUMENT)
    b.js("window.__tw.keep = 3;")
    k, x0, y0 = fit(1300, 1000)
    click = (x0 + k * 211, y0 + k * 157)
    start(b, *click)
    time.sleep(0.3)
    check(b.fullscreen() is None, "full screen in a frame without permission")
    box = b.canvas_box()
    check(box == [x0, y0, 640 * k, 480 * k], "canvas at %s, not %s" % (box, [x0, y0, 640 * k, 480 * k]))
    # The first three frames: phase 0, 1, 2, the pointer where the click
    # was, the position two frames back at first (0, 0). The counter shows 0,
    # except in the third frame should the clock's second have turned
    # between the first two: then it shows the 1 frame counted before.
    mouse = (211, 157)
    for n, (phase, trail) in enumerate(((0, (0, 0)), (1, (0, 0)), (2, mouse))):
        f = b.frame(n)
        fps = cap.read_fps(f)
        check(fps == 0 or (n == 2 and fps == 1), "frame %d shows %s fps" % (n + 1, fps))
        got = f.data
        want = cap.frame(phase, mouse, trail, fps)
        diff = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
        check(diff == 0, "frame %d: %d pixels differ from tarnwick-capture's" % (n + 1, diff))
    print("the first 3 frames equal tarnwick-capture's, pixel for pixel")
    b.pointer(click[0] + 60, click[1] + 40)
    time.sleep(0.3)
    e2e.check_cursor_at(b.screenshot(), (click[0] + 60, click[1] + 40), k)
    b.pointer(click[0], click[1], 0)
    wait_for(lambda: "has ended" in b.screen_text(), 3, "the ended screen")


def case_plain_sentence(b, cap):
    """Without WebAssembly, and without JavaScript, the page says so in one
    plain sentence instead of staying blank."""
    sentence = "Tarnwick needs JavaScript and WebAssembly, which this browser does not run."
    b.d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                        {"source": "delete window.WebAssembly;"})
    b.d.get(b.url)
    time.sleep(1)
    check(b.js("return typeof WebAssembly") == "undefined", "WebAssembly is still there")
    check(b.screen_text().split("\n")[-1] == sentence,
          "without WebAssembly the page reads %r" % b.screen_text())
    quiet = Browser(b.url, os.path.join(b.work, "nojs"), javascript=False)
    try:
        quiet.d.get(b.url)
        text = quiet.d.find_element("id", "screen").text
        check(text.split("\n")[-1] == sentence, "without JavaScript the page reads %r" % text)
    finally:
        quiet.close()


def ratio_case(ratio, screen, want_k):
    def run(b, cap):
        """At this devicePixelRatio every picture pixel is a whole block of
        device pixels, and the picture is where the layout rule puts it."""
        b.open()
        start(b, 100, 100)
        wait_for(lambda: b.fullscreen() == "stage", 3, "full screen after the start click")
        time.sleep(0.2)
        k, x0, y0 = b.stage_fit()
        check(k == want_k, "scale %d on a %dx%d screen at %g, not %d" % (k, *screen, ratio, want_k))
        box = [round(v, 6) for v in b.canvas_box()]
        check(box == [x0, y0, 640 * k, 480 * k], "canvas at %s device pixels, not %s"
              % (box, [x0, y0, 640 * k, 480 * k]))
        time.sleep(0.3)
        shot = b.screenshot()
        check(shot.w == screen[0], "screenshot %d wide, not %d" % (shot.w, screen[0]))
        uneven = 0
        for fy in range(480):
            for fx in range(640):
                c = shot.rgb(x0 + k * fx, y0 + k * fy)
                for dy in range(k):
                    for dx in range(k):
                        if shot.rgb(x0 + k * fx + dx, y0 + k * fy + dy) != c:
                            uneven += 1
                            break
                    else:
                        continue
                    break
        check(uneven == 0, "%d frame pixels are not whole %dx%d blocks" % (uneven, k, k))
        # Black around the picture, the picture itself not black.
        border = [shot.rgb(x, y) for x, y in ((x0 - 1, y0 + 10), (x0 + 640 * k, y0 + 300),
                                              (x0 + 200, y0 - 1), (x0 + 200, y0 + 480 * k))]
        check(all(c == (0, 0, 0) for c in border), "the border is not black: %s" % border)
        inside = sum(shot.rgb(x0 + k * fx, y0 + k * 240) != (0, 0, 0) for fx in range(640))
        check(inside > 500, "the picture is black (%d lit pixels on its middle row)" % inside)
        print("ratio %g: frame pixels are %dx%d device pixels at (%d, %d)" % (ratio, k, k, x0, y0))
    return run


CASES = {
    "start": (case_start, (1600, 1200), 1.0),
    "controls": (case_controls, (1600, 1200), 1.0),
    "refused": (case_refused, (1600, 1200), 1.0),
    "plain_sentence": (case_plain_sentence, (1600, 1200), 1.0),
    "ratio_1": (ratio_case(1.0, (1600, 1200), 2), (1600, 1200), 1.0),
    "ratio_1.25": (ratio_case(1.25, (1600, 1200), 2), (1600, 1200), 1.25),
    "ratio_2": (ratio_case(2.0, (2000, 1600), 3), (2000, 1600), 2.0),
}


def ctest_list():
    """The tests that CTest registers (tests/e2e-web/CMakeLists.txt reads
    them at configure time), a name and its arguments a line: the one list
    of the cases."""
    for name in CASES:
        yield "%s --case %s" % (name, name)


def main():
    ap = argparse.ArgumentParser(description="end-to-end tests of the web page")
    ap.add_argument("--list", action="store_true",
                    help="print the tests for CTest, a name and its arguments a line, and exit")
    ap.add_argument("--site", help="the web build's folder")
    ap.add_argument("--capture", help="the host build's tarnwick-capture")
    ap.add_argument("--case", choices=sorted(CASES))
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
    except ImportError:
        print("run_e2e_web.py: no selenium for %s (Debian: python3-selenium, "
              "chromium, chromium-driver)" % sys.executable, file=sys.stderr)
        return 1
    for tool in ("chromedriver", "convert", "identify"):
        if shutil.which(tool) is None:
            print("run_e2e_web.py: %s is not installed" % tool, file=sys.stderr)
            return 1
    # Ending by SIGTERM (as CTest may) still closes the browser below.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    run, screen, ratio = CASES[args.case]
    handler = functools.partial(QuietHandler, directory=os.path.abspath(args.site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    with tempfile.TemporaryDirectory(prefix="tarnwick-e2e-web-") as work:
        b = None
        try:
            b = Browser(url, work, screen, ratio)
            run(b, Capture(args.capture, work))
            errors = b.console_errors()
            check(not errors, "console errors: %s" % errors)
        except Failure as f:
            print("FAIL %s: %s" % (args.case, f))
            if b is not None:
                b.d.save_screenshot(os.path.join(os.getcwd(), "e2e-web-%s.png" % args.case))
                for e in b.d.get_log("browser"):
                    print("console: %s" % e["message"])
            return 1
        finally:
            if b is not None:
                b.close()
            server.shutdown()
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
