#!/usr/bin/env python3
"""Debian's chromium, headless, on one page, driven through the DevTools protocol.

    python3 scripts/headless-browser.py --url URL --work DIR [--size 1000x1400]

Starts chromium with a new empty profile below DIR, opens URL and then takes one command a line
on standard input, answering each with one JSON line on standard output:

    evaluate EXPRESSION     {"value": ...} (a promise is awaited), or {"error": "..."}
    screenshot FILE         the whole page as a PNG: {"written": FILE}
    viewport WIDTH HEIGHT   the page laid out as on a phone of that size: {"viewport": [W, H]}

The first line it writes is {"ready": true} once the page is open. At the end of its input, or on
SIGTERM, SIGHUP or SIGINT (exit status 128 + its number), the browser is asked to close, and the
script ends only once every process of it has: none runs on to write below DIR while its caller
removes it. The temporary files chromium would leave in /tmp are kept below DIR and removed. Only
the standard library: the protocol's WebSocket is the few lines below.
"""

import argparse
import base64
import ctypes
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import urllib.parse
import urllib.request

STARTUP_SECONDS = 60
# How long chromium may take over each way of ending it, and its helpers after it.
CLOSE_SECONDS = 5
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


class Ended(Exception):
    """A signal asked this script to end: it closes the browser first."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def end_on_signal(number, _frame):
    raise Ended(number)


def die_with_parent():
    """The browser goes when this script goes, however it goes."""
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def adopt_orphans():
    """The browser's helpers that outlive it (its crash handler forks itself away at once) become
    this script's children, so it can wait for each of them."""
    ctypes.CDLL(None).prctl(PR_SET_CHILD_SUBREAPER, 1)


def launch(work, size):
    """Starts chromium; its DevTools port is read by devtools_port()."""
    profile = os.path.join(work, "profile")
    os.makedirs(profile, exist_ok=True)
    # Chromium's own temporary files, among them the directory of its singleton socket that a
    # browser which is killed never removes, go below DIR instead of /tmp.
    scratch = os.path.join(work, "tmp")
    os.makedirs(scratch, exist_ok=True)
    width, height = size
    arguments = [
        "chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-quic", "--hide-scrollbars",
        f"--user-data-dir={profile}", "--remote-debugging-port=0", f"--window-size={width},{height}",
        "about:blank",
    ]
    # Root has no sandbox of chromium's kind; anyone else keeps it.
    if os.geteuid() == 0:
        arguments.insert(1, "--no-sandbox")
    log = open(os.path.join(work, "chromium.log"), "wb")
    browser = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               env=dict(os.environ, TMPDIR=scratch), start_new_session=True,
                               preexec_fn=die_with_parent)
    log.close()
    return browser


def devtools_port(browser, work):
    port_file = os.path.join(work, "profile", "DevToolsActivePort")
    deadline = time.monotonic() + STARTUP_SECONDS
    while time.monotonic() < deadline:
        if browser.poll() is not None:
            raise RuntimeError(f"chromium ended at once ({browser.returncode}); see {work}/chromium.log")
        try:
            with open(port_file) as lines:
                return int(lines.readline())
        except (OSError, ValueError):
            time.sleep(0.05)
    raise RuntimeError("chromium never said where its DevTools listen")


def browser_socket_url(port):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=CLOSE_SECONDS) as answer:
        return json.load(answer)["webSocketDebuggerUrl"]


def page_socket_url(port):
    deadline = time.monotonic() + STARTUP_SECONDS
    while time.monotonic() < deadline:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
            for target in json.load(answer):
                if target.get("type") == "page":
                    return target["webSocketDebuggerUrl"]
        time.sleep(0.05)
    raise RuntimeError("chromium opened no page")


class DevTools:
    """A WebSocket client of one DevTools target: text frames out (masked), frames in."""

    def __init__(self, url, timeout=None):
        parts = urllib.parse.urlsplit(url)
        self.socket = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall((f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                             "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                             f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.socket.recv(4096)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError(f"DevTools refused the WebSocket: {head[:200]!r}")
        self.pending = head.split(b"\r\n\r\n", 1)[1]
        self.last_id = 0

    def _read(self, count):
        while len(self.pending) < count:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def _send(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            header = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 65536:
            header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            header = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        masked = bytes(byte ^ mask[index % 4] for index, byte in enumerate(payload))
        self.socket.sendall(header + mask + masked)

    def _message(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                (length,) = struct.unpack("!H", self._read(2))
            elif length == 127:
                (length,) = struct.unpack("!Q", self._read(8))
            payload = self._read(length)
            opcode = first & 0x0F
            if opcode == 0x9:
                self._send(0xA, payload)
                continue
            if opcode == 0x8:
                raise RuntimeError("DevTools closed the WebSocket")
            message += payload
            if first & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.last_id += 1
        self._send(0x1, json.dumps({"id": self.last_id, "method": method, "params": params}).encode())
        while True:
            message = self._message()
            if message.get("id") == self.last_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]


def evaluate(devtools, expression):
    result = devtools.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
    if "exceptionDetails" in result:
        return {"error": result["exceptionDetails"].get("exception", {}).get("description", "exception")}
    return {"value": result["result"].get("value")}


def screenshot(devtools, path):
    size = devtools.call("Page.getLayoutMetrics")["cssContentSize"]
    shot = devtools.call("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                         clip={"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1})
    with open(path, "wb") as file:
        file.write(base64.b64decode(shot["data"]))
    return {"written": path}


def wait_for_children(seconds):
    """Reaps every child of this script (the orphaned helpers of the browser among them) until
    none is left; False if some still run after the given time."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return True
        if pid == 0:
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.02)


def children():
    mine = str(os.getpid())
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                # The fields after the command's name, which is in parentheses: state, parent.
                fields = stat.read().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if fields[1] == mine:
            found.append(int(entry))
    return found


def close(browser, port, work):
    """Ends the browser and every process it started, then removes its temporary files."""
    if browser is not None:
        # Asked through DevTools, chromium ends in order: it removes its singleton's socket, its
        # lock and their directory. A signal ends it before it has.
        if port is not None and browser.poll() is None:
            try:
                DevTools(browser_socket_url(port), timeout=CLOSE_SECONDS).call("Browser.close")
            except (OSError, RuntimeError, ValueError, KeyError):
                pass
        try:
            browser.wait(CLOSE_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(browser.pid, signal.SIGTERM)
            try:
                browser.wait(CLOSE_SECONDS)
            except subprocess.TimeoutExpired:
                os.killpg(browser.pid, signal.SIGKILL)
                browser.wait()
    # Its zygotes, renderers and crash handlers end a moment after it: nothing of it may still
    # write below DIR when the caller removes it.
    if not wait_for_children(CLOSE_SECONDS):
        for pid in children():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_for_children(CLOSE_SECONDS)
    shutil.rmtree(os.path.join(work, "tmp"), ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--size", default="1000x1400")
    options = parser.parse_args()
    size = tuple(int(side) for side in options.size.split("x"))
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        # One the caller has told this script to ignore (nohup, a background job) stays ignored.
        if number == signal.SIGTERM or signal.getsignal(number) is not signal.SIG_IGN:
            signal.signal(number, end_on_signal)
    adopt_orphans()
    browser = port = None
    status = 0
    try:
        browser = launch(options.work, size)
        port = devtools_port(browser, options.work)
        devtools = DevTools(page_socket_url(port))
        devtools.call("Page.enable")
        devtools.call("Page.navigate", url=options.url)
        print(json.dumps({"ready": True}), flush=True)
        for line in sys.stdin:
            command, _, argument = line.strip().partition(" ")
            try:
                if command == "evaluate":
                    answer = evaluate(devtools, argument)
                elif command == "screenshot":
                    answer = screenshot(devtools, argument)
                elif command == "viewport":
                    width, height = (int(side) for side in argument.split())
                    devtools.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                                  deviceScaleFactor=2, mobile=True)
                    answer = {"viewport": [width, height]}
                else:
                    answer = {"error": f"unknown command {command!r}"}
            except RuntimeError as problem:
                answer = {"error": str(problem)}
            print(json.dumps(answer), flush=True)
    except Ended as ended:
        status = 128 + ended.number
    finally:
        # A second signal does not cut the closing short; it is bounded by CLOSE_SECONDS.
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            signal.signal(number, signal.SIG_IGN)
        close(browser, port, options.work)
    sys.exit(status)


if __name__ == "__main__":
    main()
