#!/usr/bin/env python3
"""The page against its floor, in interleaved rounds, in each browser engine.

usage: measure_web.py --site DIR [--today DIR] [--native DIR] [--engine E ...]
                      [--rounds N] [--seconds S]

Serves the web build DIR on 127.0.0.1 (a port of its own) and measures, in
one run of each engine (Chromium, Firefox ESR, WebKitGTK: the browsers of
tests/e2e-web/browsers.py, all three unless --engine names some):
  - the sleep: a chain of 1 ms timeouts as the program's sleep makes them (a
    message, then a timeout set from its handler) beside a plain chain of
    setTimeout(1) and a chain of messages alone, each with the processor
    time of the browser's processes over the chain;
  - the loop: in each round, in an order that turns, the program (the page
    as published) and its floor (the same page running bench/floor's
    floor_web.cpp: the same present, pump and sleep, nothing composed) each
    started by a click and counted for S seconds: the loop's frames (its
    sleeps, one message each), the frames painted (its presents, one per
    animation frame) and the browser's processor time. With --today, the
    program and floor of another web build (today's, say) take their turns
    in the same rounds, served from /today/;
  - ComposeFrame: tarnwick-frame-time.js in the page, beside the native
    build's tarnwick-frame-time (--native, the host build) run between.
Prints each round and the medians with their ratios.
"""

import argparse
import functools
import http.server
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests")
sys.path[:0] = [os.path.join(TESTS, "e2e-web"), os.path.join(TESTS, "e2e")]
import browsers  # noqa: E402

# The loop's frames are its sleeps (one message each, web_desktop.js); the
# frames painted, its presents.
COUNT = """
if (!window.__counts) {
  const c = window.__counts = [0, 0];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    c[0]++;
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function () {
    c[1]++;
    return post.apply(this, arguments);
  };
}
"""

# n sleeps of 1 ms the way `how` says; resolves to the mean in ms.
SLEEPS = """
const n = arguments[0], how = arguments[1];
return await new Promise(done => {
  const ch = new MessageChannel();
  let left = n;
  const t0 = performance.now();
  const step = () => {
    if (--left <= 0) done((performance.now() - t0) / n);
    else if (how === 'timeout') setTimeout(step, 1);
    else ch.port2.postMessage(0);
  };
  ch.port1.onmessage = how === 'message' ? step : () => setTimeout(step, 1);
  step();
});
"""

FRAME_TIME_PAGE = b"""<!doctype html><html><head><link rel='icon' href='data:,'></head><body><script>
window.__out = [];
var Module = {arguments: ['--rounds', '31'], print: function (t) { window.__out.push(t); }};
</script><script src='tarnwick-frame-time.js'></script></body></html>"""


def handler_for(site, today):
    pages = {"/frame-time.html": FRAME_TIME_PAGE}
    for prefix, folder in (("/", site), ("/today/", today)):
        if folder is None:
            continue
        index = open(os.path.join(folder, "index.html"), "rb").read()
        pages[prefix + "floor.html"] = index.replace(
            b"tarnwick.js", b"bench/floor/tarnwick-floor.js").replace(
            b"'tarnwick.wasm'", b"'bench/floor/tarnwick-floor.wasm'")

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            if self.path in pages:
                body = pages[self.path]
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            super().do_GET()

        def translate_path(self, path):
            if today is not None and path.startswith("/today/"):
                return os.path.join(today, path[len("/today/"):].split("?")[0])
            return super().translate_path(path)

        def log_message(self, *args):
            pass

    return functools.partial(Handler, directory=site)


def browser_cpu(driver_pid):
    """Seconds of processor time of the browser's processes (the driver's
    descendants), from /proc."""
    tick = os.sysconf("SC_CLK_TCK")
    parent, cpu = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parent[int(entry)] = int(fields[1])
        cpu[int(entry)] = (int(fields[11]) + int(fields[12])) / tick
    total = 0.0
    for pid in cpu:
        p = pid
        while p in parent and p != driver_pid and p > 1:
            p = parent[p]
        if p == driver_pid:
            total += cpu[pid]
    return total


def measure(engine, url, a, native, work):
    b = browsers.open_browser(engine, work)
    pid = b.root_pid()
    try:
        b.get(url + "frame-time.html")  # a page of the same origin, for the sleeps
        print("%s, sleep of 1 ms, in a chain:" % engine)
        for name, how, n in (("message, then setTimeout(1)", "channel", 2000),
                             ("setTimeout(1)", "timeout", 2000),
                             ("message alone (no sleep)", "message", 200000)):
            c0, t0 = browser_cpu(pid), time.monotonic()
            ms = b.wait_js(SLEEPS, n, how)
            busy = (browser_cpu(pid) - c0) / (time.monotonic() - t0)
            print("  %-28s %.4f ms each (%.0f a second), browser busy %.0f%% of a core"
                  % (name, ms, 1000 / ms, 100 * busy))

        def run_page(page):
            b.get(url + page)
            deadline = time.monotonic() + 20
            while not b.js("const s = document.getElementById('screen');"
                           "return !s.hidden && /to start/.test(s.innerText);"):
                if time.monotonic() > deadline:
                    raise RuntimeError("%s: no start screen" % page)
                time.sleep(0.05)
            b.js(COUNT)
            b.pointer(800, 500, 0)
            time.sleep(0.5)  # started, full screen
            (p0, n0), t0 = b.js("return window.__counts"), time.monotonic()
            c0 = browser_cpu(pid)
            time.sleep(a.seconds)
            p1, n1 = b.js("return window.__counts")
            t = time.monotonic() - t0
            busy = (browser_cpu(pid) - c0) / t
            b.pointer(800, 500, 0)  # the end, before the next page
            return (n1 - n0) / t, (p1 - p0) / t, busy

        pages = [("program", "index.html"), ("floor", "floor.html")]
        if a.today:
            pages += [("today's program", "today/index.html"),
                      ("today's floor", "today/floor.html")]
        loops = {name: [] for name, _ in pages}
        for r in range(a.rounds):
            line = []
            for i in range(len(pages)):
                name, page = pages[(i + r) % len(pages)]
                fps, painted, cpu = run_page(page)
                loops[name].append(fps)
                line.append("%s %.0f fps, %.0f painted (browser busy %.0f%%)"
                            % (name, fps, painted, 100 * cpu))
            print("round %d: %s" % (r + 1, "; ".join(line)))
        m = {name: statistics.median(v) for name, v in loops.items()}
        print("%s medians: program %.0f fps, floor %.0f fps; program/floor %.2f"
              % (engine, m["program"], m["floor"], m["program"] / m["floor"]))
        if a.today:
            print("%s medians, today: program %.0f fps, floor %.0f fps; program/floor %.2f; "
                  "program against today's %.2f, floor against today's %.2f"
                  % (engine, m["today's program"], m["today's floor"],
                     m["today's program"] / m["today's floor"],
                     m["program"] / m["today's program"], m["floor"] / m["today's floor"]))

        compose = {"wasm": [], "native": []}
        for r in range(a.rounds):
            b.get(url + "frame-time.html")
            deadline = time.monotonic() + 120
            while not b.js("return window.__out.length") and time.monotonic() < deadline:
                time.sleep(0.1)
            out = b.js("return window.__out.join('\\n')")
            compose["wasm"].append(float(re.search(r"ComposeFrame ([0-9.]+) us", out).group(1)))
            if native:
                out = subprocess.run([native, "--rounds", "31"], check=True, capture_output=True,
                                     text=True).stdout
                compose["native"].append(
                    float(re.search(r"ComposeFrame ([0-9.]+) us", out).group(1)))
        w = statistics.median(compose["wasm"])
        if compose["native"]:
            n = statistics.median(compose["native"])
            print("%s ComposeFrame: wasm in the page %.1f us, native %.1f us; wasm/native %.2f "
                  "(medians of %d runs each, turn about)" % (engine, w, n, w / n, a.rounds))
        else:
            print("%s ComposeFrame: wasm in the page %.1f us (median of %d runs)"
                  % (engine, w, a.rounds))
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser(description="the web page against its floor")
    ap.add_argument("--site", required=True)
    ap.add_argument("--today", help="another web build, measured in the same rounds")
    ap.add_argument("--native", help="the host build, for its tarnwick-frame-time")
    ap.add_argument("--engine", action="append", choices=browsers.ENGINES)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=3)
    a = ap.parse_args()
    site = os.path.abspath(a.site)
    a.today = a.today and os.path.abspath(a.today)
    for folder in filter(None, (site, a.today)):
        for f in ("index.html", "tarnwick.js", "bench/floor/tarnwick-floor.js",
                  "tarnwick-frame-time.js"):
            if not os.path.isfile(os.path.join(folder, f)):
                print("measure_web.py: no %s in %s" % (f, folder), file=sys.stderr)
                return 2
    native = a.native and os.path.join(a.native, "tarnwick-frame-time")
    if a.rounds < 1 or a.seconds <= 0 or (native and not os.access(native, os.X_OK)):
        print("measure_web.py: usage: measure_web.py --site DIR [--today DIR] [--native DIR] "
              "[--engine E ...] [--rounds N] [--seconds S]", file=sys.stderr)
        return 2
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(site, a.today))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        for engine in a.engine or browsers.ENGINES:
            with tempfile.TemporaryDirectory(prefix="tarnwick-measure-web-") as work:
                measure(engine, url, a, native, work)
    finally:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
