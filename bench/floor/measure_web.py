#!/usr/bin/env python3
"""The page against its floor, in interleaved rounds in one headless Chromium.

usage: measure_web.py --site DIR [--native DIR] [--rounds N] [--seconds S]

Serves the web build DIR on 127.0.0.1 (a port of its own) and measures, in
one browser run:
  - the sleep: a chain of 1 ms timeouts as the program's sleep makes them (a
    message, then a timeout set from its handler) beside a plain chain of
    setTimeout(1) and a chain of messages alone, each with the processor
    time of the browser's processes over the chain;
  - the loop: in each round, in an order that turns, the program (the page
    as published) and its floor (the same page running bench/floor's
    floor_web.cpp: the same present, pump and sleep, nothing composed) each
    started by a click and counted for S seconds by their presents;
  - ComposeFrame: tarnwick-frame-time.js in the page, beside the native
    build's tarnwick-frame-time (--native, the host build) run between.
Prints each round and the medians with their ratios.
"""

import argparse
import functools
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time

COUNT_PRESENTS = """
if (!window.__presents) {
  window.__presents = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function () {
    put.apply(this, arguments);
    window.__presents++;
  };
}
"""

# n sleeps of 1 ms the way `how` says; resolves to the mean in ms.
SLEEPS = """
const n = arguments[0], how = arguments[1], done = arguments[arguments.length - 1];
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
"""

FRAME_TIME_PAGE = b"""<!doctype html><html><head><link rel='icon' href='data:,'></head><body><script>
window.__out = [];
var Module = {arguments: ['--rounds', '31'], print: function (t) { window.__out.push(t); }};
</script><script src='tarnwick-frame-time.js'></script></body></html>"""


def handler_for(site):
    index = open(os.path.join(site, "index.html"), "rb").read()
    floor = index.replace(b"tarnwick.js", b"bench/floor/tarnwick-floor.js").replace(
        b"'tarnwick.wasm'", b"'bench/floor/tarnwick-floor.wasm'")

    class Handler(http.server.SimpleHTTPRequestHandler):
        def do_GET(self):
            pages = {"/floor.html": floor, "/frame-time.html": FRAME_TIME_PAGE}
            if self.path in pages:
                body = pages[self.path]
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            super().do_GET()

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


def main():
    ap = argparse.ArgumentParser(description="the web page against its floor")
    ap.add_argument("--site", required=True)
    ap.add_argument("--native", help="the host build, for its tarnwick-frame-time")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=3)
    a = ap.parse_args()
    site = os.path.abspath(a.site)
    for f in ("index.html", "tarnwick.js", "bench/floor/tarnwick-floor.js", "tarnwick-frame-time.js"):
        if not os.path.isfile(os.path.join(site, f)):
            print("measure_web.py: no %s in %s" % (f, site), file=sys.stderr)
            return 2
    native = a.native and os.path.join(a.native, "tarnwick-frame-time")
    if a.rounds < 1 or a.seconds <= 0 or (native and not os.access(native, os.X_OK)):
        print("measure_web.py: usage: measure_web.py --site DIR [--native DIR] "
              "[--rounds N] [--seconds S]", file=sys.stderr)
        return 2

    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    o = webdriver.ChromeOptions()
    for arg in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1600,1200",
                "--screen-info={1600x1200}"]:
        o.add_argument(arg)
    service = Service(shutil.which("chromedriver"))
    d = webdriver.Chrome(options=o, service=service)
    d.set_script_timeout(120)
    try:
        d.get(url + "frame-time.html")  # a page of the same origin, for the sleeps
        print("sleep of 1 ms, in a chain:")
        for name, how, n in (("message, then setTimeout(1)", "channel", 2000),
                             ("setTimeout(1)", "timeout", 2000),
                             ("message alone (no sleep)", "message", 200000)):
            c0, t0 = browser_cpu(service.process.pid), time.monotonic()
            ms = d.execute_async_script(SLEEPS, n, how)
            busy = (browser_cpu(service.process.pid) - c0) / (time.monotonic() - t0)
            print("  %-28s %.4f ms each (%.0f a second), browser busy %.0f%% of a core"
                  % (name, ms, 1000 / ms, 100 * busy))

        def run_page(page):
            d.get(url + page)
            d.execute_script(COUNT_PRESENTS)
            act = ActionBuilder(d, duration=0)
            act.pointer_action.move_to_location(800, 500).click()
            act.perform()
            time.sleep(0.5)  # started, full screen
            n0, t0 = d.execute_script("return window.__presents"), time.monotonic()
            c0 = browser_cpu(service.process.pid)
            time.sleep(a.seconds)
            n = d.execute_script("return window.__presents") - n0
            t = time.monotonic() - t0
            busy = (browser_cpu(service.process.pid) - c0) / t
            return n / t, busy

        loops = {"program": [], "floor": []}
        busy = {"program": [], "floor": []}
        pages = (("program", "index.html"), ("floor", "floor.html"))
        for r in range(a.rounds):
            line = []
            for i in range(2):
                name, page = pages[(i + r) % 2]
                fps, cpu = run_page(page)
                loops[name].append(fps)
                busy[name].append(cpu)
                line.append("%s %.0f fps (browser busy %.0f%%)" % (name, fps, 100 * cpu))
            print("round %d: %s" % (r + 1, ", ".join(line)))
        p, f = statistics.median(loops["program"]), statistics.median(loops["floor"])
        print("medians: program %.0f fps, floor %.0f fps; program/floor %.2f" % (p, f, p / f))

        compose = {"wasm": [], "native": []}
        for r in range(a.rounds):
            d.get(url + "frame-time.html")
            deadline = time.monotonic() + 120
            while not d.execute_script("return window.__out.length") and time.monotonic() < deadline:
                time.sleep(0.1)
            out = d.execute_script("return window.__out.join('\\n')")
            compose["wasm"].append(float(re.search(r"ComposeFrame ([0-9.]+) us", out).group(1)))
            if native:
                out = subprocess.run([native, "--rounds", "31"], check=True, capture_output=True,
                                     text=True).stdout
                compose["native"].append(float(re.search(r"ComposeFrame ([0-9.]+) us", out).group(1)))
        w = statistics.median(compose["wasm"])
        if compose["native"]:
            n = statistics.median(compose["native"])
            print("ComposeFrame: wasm in the page %.1f us, native %.1f us; wasm/native %.2f "
                  "(medians of %d runs each, turn about)" % (w, n, w / n, a.rounds))
        else:
            print("ComposeFrame: wasm in the page %.1f us (median of %d runs)" % (w, a.rounds))
    finally:
        d.quit()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
