"""Headless Chromium driven through the DevTools protocol, for the page's end-to-end
tests: a static server for the site, a browser with a fresh profile on software
WebGL 2, and a page session that evaluates script, sends keys and takes screenshots."""

import base64
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


class Site:
    """The site served on 127.0.0.1 from a subfolder, as a static host would."""

    def __init__(self, site_dir, subfolder="games/drovik"):
        self.root = tempfile.mkdtemp(prefix="drovik-site-")
        target = os.path.join(self.root, subfolder)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copytree(site_dir, target)
        handler = functools.partial(QuietHandler, directory=self.root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/%s/" % (self.server.server_port, subfolder)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.root, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Browser:
    """Debian's chromium, headless, with nothing reaching out to the network."""

    def __init__(self, webgl=True):
        self.profile = tempfile.mkdtemp(prefix="drovik-chromium-")
        self.port = free_port()
        args = [
            shutil.which("chromium") or "chromium", "--headless=new", "--use-angle=swiftshader",
            "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--no-first-run", "--disable-quic", "--user-data-dir=" + self.profile,
            "--remote-debugging-port=%d" % self.port, "--window-size=1200,1000", "about:blank",
        ]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium refuses to run its sandbox as root
        if not webgl:
            args.insert(1, "--disable-webgl2")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.version = self._wait_for_endpoint()

    def _wait_for_endpoint(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d/json/version" % self.port, timeout=2) as r:
                    return json.load(r)
            except OSError:
                if self.process.poll() is not None:
                    raise RuntimeError("chromium ended with status %s" % self.process.returncode)
                time.sleep(0.1)
        raise RuntimeError("chromium's DevTools endpoint did not come up within 30 s")

    def new_page(self):
        request = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port, method="PUT")
        with urllib.request.urlopen(request, timeout=10) as r:
            target = json.load(r)
        return Page(target["webSocketDebuggerUrl"])

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


# DevTools key descriptions: the code the page sees, its key and Windows key code.
KEYS = {
    "W": ("KeyW", "w", 87), "S": ("KeyS", "s", 83), "A": ("KeyA", "a", 65), "D": ("KeyD", "d", 68),
    "T": ("KeyT", "t", 84), "M": ("KeyM", "m", 77), "K": ("KeyK", "k", 75), "Tab": ("Tab", "Tab", 9),
    "LShift": ("ShiftLeft", "Shift", 16), "LCtrl": ("ControlLeft", "Control", 17),
    "Up": ("ArrowUp", "ArrowUp", 38), "Down": ("ArrowDown", "ArrowDown", 40),
    "Escape": ("Escape", "Escape", 27),
}


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.next_id = 0
        self.console = []
        self.call("Runtime.enable")
        self.call("Page.enable")

    def call(self, method, **params):
        self.next_id += 1
        message_id = self.next_id
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("method") == "Runtime.consoleAPICalled":
                args = message["params"]["args"]
                self.console.append(" ".join(str(a.get("value", "")) for a in args))
            if message.get("id") == message_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def open(self, url):
        """Navigates and returns once the new document's script has set its state."""
        self.call("Page.navigate", url=url)
        probe = "location.href === %s && document.body !== null && !!document.body.dataset.state" % json.dumps(url)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                if self.evaluate(probe):
                    return
            except RuntimeError:
                pass  # the old document went away in the middle of the probe
            time.sleep(0.02)
        raise AssertionError("%s did not load within 30 s" % url)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        """The expression's value once it is truthy; fails after the deadline."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("%s: not within %g s" % (what, seconds))
            time.sleep(0.05)

    def key(self, name, down):
        code, key, vk = KEYS[name]
        self.call("Input.dispatchKeyEvent", type="keyDown" if down else "keyUp", code=code, key=key,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def screenshot_png(self, clip=None):
        params = {"format": "png"}
        if clip is not None:
            params["clip"] = dict(clip, scale=1)
        return base64.b64decode(self.call("Page.captureScreenshot", **params)["data"])

    def close(self):
        """Closes the tab, and with it its game."""
        try:
            self.call("Page.close")
        except (RuntimeError, websocket.WebSocketException, OSError):
            pass  # already going
        self.ws.close()
