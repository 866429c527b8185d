"""What the page's tests share: a static server on 127.0.0.1, headless Chromium driven by
Selenium, the page's state read through it, native runs of dirsurvey, and PNG pictures read
back as pixels."""

import base64
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib
from urllib.parse import urlparse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

SITE = os.environ.get("DIRSURVEY_SITE", "")
BINARY = os.environ.get("DIRSURVEY_BINARY", "")
WAIT_SECONDS = 60


class StaticServer:
    """The site folder served by Python's own static server on 127.0.0.1, on a free port."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
             "--directory", folder],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"port (\d+)", line)
        if not found:
            self.stop()
            raise RuntimeError(f"the static server did not start: {line!r}")
        self.url = f"http://127.0.0.1:{found.group(1)}/"

    def stop(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        self.process.stdout.close()


class Browser:
    """Headless Chromium with a profile of its own, writing its whole network log (every
    process's, the page's workers included) to a file."""

    def __init__(self, downloads):
        self.profile = tempfile.mkdtemp(prefix="dirsurvey-chromium-")
        self.net_log = os.path.join(self.profile, "net-log.json")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--window-size=1280,1100",
                    f"--user-data-dir={self.profile}", f"--log-net-log={self.net_log}",
                    # The browser's own calls home (time, updates, accounts, autofill) go to a
                    # closed port here and resolve no name: nothing leaves the machine.
                    "--proxy-server=http://127.0.0.1:9",
                    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                    "--disable-features=NetworkTimeServiceQuerying,AutofillServerCommunication",
                    "--disable-domain-reliability", "--disable-client-side-phishing-detection",
                    "--no-pings", "--disable-default-apps"]:
            options.add_argument(arg)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})
        self.page_requests = None

    def quit(self):
        """Ends the browser; the URLs that pages and their workers asked for (every request of
        its network log with an origin as its initiator) stay in `page_requests`."""
        try:
            self.driver.quit()
            with open(self.net_log, encoding="utf-8") as file:
                log = json.load(file)
            start_job = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
            starts = [event.get("params", {}) for event in log["events"]
                      if event["type"] == start_job]
            self.page_requests = sorted({
                start["url"] for start in starts
                if "url" in start and start.get("initiator", "not an origin") != "not an origin"})
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """The page in a browser: what C: holds, the keys, and what the page shows."""

    def __init__(self, browser, url):
        self.driver = browser.driver
        self.driver.get(url)

    def state(self):
        return self.driver.execute_script("return window.dirsurveyPage.state")

    def wait_for(self, predicate, what):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; the page is "
                             f"{self.state()!r}: {self.status()!r}")

    def set_options(self, adapter="vga", phosphor="white", dos_version="6.22", remote=False):
        self.driver.execute_script(
            """const [adapter, phosphor, version, remote] = arguments;
               document.getElementById('adapter').value = adapter;
               document.getElementById('phosphor').value = phosphor;
               document.getElementById('dos-version').value = version;
               document.getElementById('remote').checked = remote;""",
            adapter, phosphor, dos_version, remote)

    def pick_image(self, path):
        self.driver.find_element(By.ID, "image-input").send_keys(path)

    def pick_folder(self, path):
        self.driver.find_element(By.ID, "folder-input").send_keys(path)

    def drop_file(self, path):
        """Drops the file at `path` on the screen as a drag from the desktop would: a File made
        in the page from its bytes, in a drop event with it."""
        with open(path, "rb") as file:
            data = base64.b64encode(file.read()).decode()
        self.driver.execute_script(
            """const [name, data] = arguments;
               const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
               const transfer = new DataTransfer();
               transfer.items.add(new File([bytes], name));
               document.getElementById('screen-box').dispatchEvent(new DragEvent(
                   'drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));""",
            os.path.basename(path), data)

    def snapshot_count(self):
        return self.driver.execute_script("return window.dirsurveyPage.snapshots.length")

    def wait_for_key_read(self, number):
        """Waits until the program has read key `number` (1 for the first); a run that failed
        fails the wait at once."""
        self.wait_for(lambda: self.snapshot_count() >= number or self.state() == "error",
                      f"key read {number}")
        if self.snapshot_count() < number:
            raise AssertionError(f"the run failed before key read {number}: {self.status()!r}")

    def wait_for_end(self):
        self.wait_for(lambda: self.state() in ("ended", "error"), "the end of the run")

    def snapshots(self):
        return self.driver.execute_script("return window.dirsurveyPage.snapshots")

    def type(self, keys):
        self.driver.find_element(By.ID, "screen").send_keys(keys)

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def canvas_pixels(self):
        """The canvas's pixels as (width, height, RGB bytes), taken while blinking cells are lit,
        as the native pictures draw them."""
        script = """const canvas = document.getElementById('screen');
                    if (canvas.dataset.blink === 'unlit') return null;
                    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                                       canvas.height).data;
                    let text = '';
                    for (let i = 0; i < data.length; i += 4) {
                      text += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
                    }
                    return [canvas.width, canvas.height, btoa(text)];"""
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            got = self.driver.execute_script(script)
            if got is not None:
                return got[0], got[1], base64.b64decode(got[2])
            time.sleep(0.05)
        raise AssertionError("the canvas never showed its blinking cells lit")

    def report(self):
        """The JSON report the page holds for its download, once the run has ended."""
        return self.driver.execute_script("return window.dirsurveyPage.reports.json")

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()


def wait_for_file(path):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            with open(path, "rb") as file:
                return file.read()
        time.sleep(0.05)
    raise AssertionError(f"{path} was never downloaded")


def run_native(cwd, source, keys, *options, report_format=None):
    """Runs the native dirsurvey headless in `cwd` on `source` (a name there); returns its
    snapshot texts, its pictures, its report and its standard error."""
    out = tempfile.mkdtemp(prefix="dirsurvey-native-")
    try:
        args = [BINARY, "--headless", "--keys", keys, "--snapshots", f"{out}/snaps",
                "--png", f"{out}/pngs", *options]
        if report_format:
            args += ["--report", f"{out}/report", "--report-format", report_format]
        run = subprocess.run(args + [source], cwd=cwd, capture_output=True, timeout=120)
        snapshots, pictures = [], []
        for number in range(1, 1000):
            name = f"snap-{number:03d}"
            if not os.path.exists(f"{out}/snaps/{name}.txt"):
                break
            with open(f"{out}/snaps/{name}.txt", encoding="utf-8") as file:
                snapshots.append(file.read())
            pictures.append(read_png(f"{out}/pngs/{name}.png"))
        report = None
        if report_format and os.path.exists(f"{out}/report"):
            with open(f"{out}/report", "rb") as file:
                report = file.read()
        return {"status": run.returncode, "snapshots": snapshots, "pictures": pictures,
                "report": report, "stderr": run.stderr.decode()}
    finally:
        shutil.rmtree(out, ignore_errors=True)


def read_png(path):
    """An 8-bit RGB or RGBA PNG file, non-interlaced, as (width, height, RGB bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, compressed, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: not 8-bit RGB"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        at += 12 + size
    raw, stride = zlib.decompress(compressed), width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up, corner = previous[x], previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if channels == 4:
            line = bytearray(b for i, b in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return width, height, b"".join(rows)


def leaving_urls(urls):
    """The URLs among `urls` that a request would take off this machine: any of the network's
    schemes to a host other than 127.0.0.1 (chrome:, blob: and data: stay in the browser)."""
    return sorted(url for url in urls
                  if urlparse(url).scheme in ("http", "https", "ws", "wss", "ftp")
                  and urlparse(url).hostname != "127.0.0.1")
