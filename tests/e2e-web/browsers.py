"""The three browsers the web page is tested in, behind one small interface.

Chromium (Debian's chromium and chromium-driver) and WebKitGTK (Debian's
webkit2gtk-driver, on an Xvfb of its own) through selenium; Firefox ESR
(Debian's firefox-esr, which Debian gives no geckodriver for) through
WebDriver BiDi, which Firefox speaks itself, with the small client below
over python3-websocket. Each browser gives:

  get(url), js(script, *args) (the body of a function, its value as JSON
  gives it), wait_js(body, *args) (that of an async function, once it
  settles), pointer(x, y, button) (real input at CSS pixels of the
  viewport), keys(text), screenshot_png(), enter_frame(id),
  console_errors(), close().
"""

import base64
import json
import os
import re
import shutil
import subprocess
import time

from checks import Failure
from run_e2e import stop

ENGINES = ("chromium", "firefox", "webkit")


class Missing(Exception):
    """A browser or its driver is not installed."""


def start_xvfb(screen):
    """An Xvfb of the screen's size on a display number of its own: the
    process and its display's name."""
    if shutil.which("Xvfb") is None:
        raise Missing("Xvfb is not installed (Debian: xvfb)")
    r, wfd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % screen, "-nolisten", "tcp"],
        pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(wfd)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    if not number:
        stop(xvfb, 10)
        raise Failure("Xvfb gave no display number")
    return xvfb, ":" + number


class SeleniumBrowser:
    def __init__(self, d):
        self.d = d
        self.d.set_script_timeout(120)

    def root_pid(self):
        """The process whose descendants are the browser's processes."""
        return self.d.service.process.pid

    def close(self):
        try:
            self.d.quit()
        except Exception:
            pass

    def get(self, url):
        self.d.get(url)

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait_js(self, body, *args):
        """The value of an async function's body, once its promise settles."""
        return self.d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "(async function () { %s }).apply(null, Array.from(arguments).slice(0, -1)).then(done);"
            % body, *args)

    def pointer(self, x, y, button=None, duration=0):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.mouse_button import MouseButton
        a = ActionBuilder(self.d, duration=duration)
        a.pointer_action.move_to_location(round(x), round(y))
        if button is not None:
            b = {0: MouseButton.LEFT, 1: MouseButton.MIDDLE, 2: MouseButton.RIGHT}[button]
            a.pointer_action.pointer_down(b).pointer_up(b)
        a.perform()

    def moves(self, points, ms):
        """Moves the pointer through `points`, one every `ms` milliseconds."""
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        a = ActionBuilder(self.d, duration=ms)
        for x, y in points:
            a.pointer_action.move_to_location(round(x), round(y))
        a.perform()

    def keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.d).send_keys(*keys).perform()

    def screenshot_png(self):
        return self.d.get_screenshot_as_png()

    def enter_frame(self, element_id):
        self.d.switch_to.frame(self.d.find_element("id", element_id))

    def console_errors(self):
        return []


class Chromium(SeleniumBrowser):
    def __init__(self, work, screen=(1600, 1200), ratio=1.0, javascript=True, mobile=None):
        """mobile: (width, height, ratio) of an emulated phone, with touch."""
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        if shutil.which("chromedriver") is None:
            raise Missing("chromedriver is not installed (Debian: chromium-driver)")
        self.ratio = ratio if mobile is None else mobile[2]
        w, h = screen
        o = webdriver.ChromeOptions()
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--mute-audio",
                  "--window-size=%d,%d" % (round(w / ratio), round(h / ratio)),
                  "--screen-info={%dx%d devicePixelRatio=%g}" % (w, h, ratio),
                  "--user-data-dir=" + os.path.join(work, "profile")]:
            o.add_argument(a)
        if mobile is not None:
            o.add_experimental_option("mobileEmulation", {
                "deviceMetrics": {"width": mobile[0], "height": mobile[1],
                                  "pixelRatio": mobile[2], "touch": True},
                "userAgent": "Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36"})
        o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        if not javascript:
            o.add_experimental_option(
                "prefs", {"profile.managed_default_content_settings.javascript": 2})
        super().__init__(webdriver.Chrome(options=o, service=Service(shutil.which("chromedriver"))))

    def cdp(self, command, params):
        return self.d.execute_cdp_cmd(command, params)

    def touch(self, kind, points):
        """A touch event through the browser's input: kind touchStart,
        touchMove or touchEnd; points [(x, y), ...] in CSS pixels, the
        fingers that touch after it."""
        self.cdp("Input.dispatchTouchEvent", {
            "type": kind,
            "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def console_errors(self):
        return [e["message"] for e in self.d.get_log("browser") if e["level"] == "SEVERE"]

    def console(self):
        return [e["message"] for e in self.d.get_log("browser")]


class WebKit(SeleniumBrowser):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on an Xvfb of its own
    (it needs an X display) of the screen's size."""

    def __init__(self, work, screen=(1600, 1200)):
        from selenium import webdriver
        driver = shutil.which("WebKitWebDriver")
        if driver is None:
            raise Missing("WebKitWebDriver is not installed (Debian: webkit2gtk-driver)")
        self.ratio = 1.0
        self.xvfb, self.env_display = start_xvfb(screen)
        o = webdriver.WebKitGTKOptions()
        o.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        if not os.access(o.binary_location, os.X_OK):
            o.binary_location = ""
        o.add_argument("--automation")
        saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.env_display
        try:
            d = webdriver.WebKitGTK(executable_path=driver, options=o,
                                    service_log_path=os.path.join(work, "webkitdriver.log"))
        except Exception:
            stop(self.xvfb, 10)
            raise
        finally:
            if saved is None:
                del os.environ["DISPLAY"]
            else:
                os.environ["DISPLAY"] = saved
        try:
            super().__init__(d)
            self.d.set_window_rect(0, 0, screen[0], screen[1])
        except BaseException:
            self.close()
            raise

    def close(self):
        super().close()
        stop(self.xvfb, 10)


class Firefox:
    """Headless Firefox ESR through WebDriver BiDi."""

    def __init__(self, work, screen=(1600, 1200)):
        exe = shutil.which("firefox-esr") or shutil.which("firefox")
        if exe is None:
            raise Missing("firefox-esr is not installed")
        if shutil.which("xdotool") is None:
            raise Missing("xdotool is not installed")
        self.ratio = 1.0
        profile = os.path.join(work, "firefox-profile")
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for k, v in (("browser.shell.checkDefaultBrowser", False),
                         ("datareporting.policy.dataSubmissionEnabled", False),
                         ("full-screen-api.transition-duration.enter", "0 0"),
                         ("full-screen-api.transition-duration.leave", "0 0"),
                         ("full-screen-api.warning.timeout", 0),
                         ("browser.startup.homepage_override.mstone", "ignore")):
                f.write("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)))
        # On an X display of its own rather than headless: headless Firefox
        # never gives its document the focus, and so refuses it full screen.
        self.p = self.ws = self.log = None
        self.xvfb, self.display = start_xvfb(screen)
        # Firefox and its Xvfb end however the start-up ends.
        try:
            env = dict(os.environ, DISPLAY=self.display)
            env.pop("WAYLAND_DISPLAY", None)
            self.log = open(os.path.join(work, "firefox.log"), "w+")
            self.p = subprocess.Popen([exe, "--no-remote", "--profile", profile,
                                       "--remote-debugging-port", "0", "about:blank"],
                                      stdout=subprocess.DEVNULL, stderr=self.log, env=env)
            self._connect(screen)
        except BaseException:
            self.close()
            raise

    def _connect(self, screen):
        import websocket
        url, deadline = None, time.monotonic() + 30
        while url is None and time.monotonic() < deadline:
            time.sleep(0.1)
            self.log.seek(0)
            m = re.search(r"WebDriver BiDi listening on (ws://\S+)", self.log.read())
            url = m and m.group(1)
            if self.p.poll() is not None:
                break
        if url is None:
            raise Failure("Firefox did not open WebDriver BiDi")
        # Firefox refuses a connection that names an origin.
        self.ws = websocket.create_connection(url + "/session", suppress_origin=True, timeout=60)
        self.n = 0
        self.logs = []
        self.cmd("session.new", {"capabilities": {}})
        self.cmd("session.subscribe", {"events": ["log.entryAdded"]})
        self.top = self.cmd("browsingContext.getTree", {})["contexts"][0]["context"]
        self.context = self.top
        self.cmd("browsingContext.setViewport",
                 {"context": self.top, "viewport": {"width": screen[0], "height": screen[1]}})
        self.focus(screen)

    def cmd(self, method, params):
        self.n += 1
        self.ws.send(json.dumps({"id": self.n, "method": method, "params": params}))
        while True:
            m = json.loads(self.ws.recv())
            if m.get("id") == self.n:
                if m.get("type") == "error":
                    raise Failure("BiDi %s: %s: %s" % (method, m.get("error"), m.get("message")))
                return m["result"]
            if m.get("method") == "log.entryAdded":
                self.logs.append(m["params"])

    def close(self):
        try:
            if self.ws is not None:
                self.ws.close()
        except Exception:
            pass
        stop(self.p, 10)
        stop(self.xvfb, 10)
        if self.log is not None:
            self.log.close()

    def get(self, url):
        self.context = self.top
        self.cmd("browsingContext.navigate", {"context": self.top, "url": url, "wait": "complete"})

    def focus(self, screen):
        """The window focused, as a window a person has clicked in is: there
        is no window manager to do it, and Firefox refuses full screen to a
        document without the focus. A click of the X server's own pointer,
        on the blank page before any other."""
        env = dict(os.environ, DISPLAY=self.display)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.p.pid)],
                       env=env, stdout=subprocess.DEVNULL, timeout=20, check=True)
        subprocess.run(["xdotool", "mousemove", str(screen[0] // 2), str(screen[1] // 2),
                        "click", "1"], env=env, timeout=20, check=True)
        deadline = time.monotonic() + 10
        while not self.js("return document.hasFocus();"):
            if time.monotonic() > deadline:
                raise Failure("Firefox's window never had the focus")
            time.sleep(0.1)

    def js(self, script, *args, wait=False):
        a, w = ("async ", "await ") if wait else ("", "")
        fn = "%sfunction () { return JSON.stringify(%s(%sfunction () { %s }).apply(null, %s)); }" % (
            a, w, a, script, json.dumps(list(args)))
        r = self.cmd("script.callFunction", {"functionDeclaration": fn, "awaitPromise": wait,
                                            "target": {"context": self.context}})
        if r.get("type") == "exception":
            raise Failure("script failed: %s" % r["exceptionDetails"].get("text"))
        v = r["result"]
        return json.loads(v["value"]) if v.get("type") == "string" else None

    def wait_js(self, body, *args):
        return self.js(body, *args, wait=True)

    def root_pid(self):
        return self.p.pid

    def _actions(self, actions):
        self.cmd("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": actions}]})

    def pointer(self, x, y, button=None, duration=0):
        a = [{"type": "pointerMove", "x": round(x), "y": round(y), "duration": duration}]
        if button is not None:
            a += [{"type": "pointerDown", "button": button},
                  {"type": "pointerUp", "button": button}]
        self._actions(a)

    def moves(self, points, ms):
        self._actions([{"type": "pointerMove", "x": round(x), "y": round(y), "duration": ms}
                       for x, y in points])

    def keys(self, *keys):
        a = []
        for k in keys:
            for c in k:
                a += [{"type": "keyDown", "value": c}, {"type": "keyUp", "value": c}]
        self.cmd("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": a}]})

    def screenshot_png(self):
        r = self.cmd("browsingContext.captureScreenshot", {"context": self.top})
        return base64.b64decode(r["data"])

    def enter_frame(self, element_id):
        tree = self.cmd("browsingContext.getTree", {"root": self.top})
        children = tree["contexts"][0]["children"]
        if not children:
            raise Failure("no frame %s" % element_id)
        self.context = children[0]["context"]

    def console_errors(self):
        self.js("return 0;")  # collects the entries so far
        return [e.get("text") for e in self.logs if e.get("level") == "error"]


def open_browser(engine, work, screen=(1600, 1200), **kw):
    if engine == "chromium":
        return Chromium(work, screen, **kw)
    if engine == "firefox":
        return Firefox(work, screen)
    if engine == "webkit":
        return WebKit(work, screen)
    raise ValueError(engine)
