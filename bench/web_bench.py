#!/usr/bin/python3
"""The browser edition beside the native binary: what the page transfers (each file as a
server that compresses with gzip sends it), the time from opening the page until its worker
has loaded the program, from picking an image to the first frame and to the first key read on
localhost, and the survey's time in the page beside the native run on the same FAT images
(those of whole_run_bench's cache, made by it when missing).

    bench/web_bench.py [--runs N] [--site build/web/site] [--binary build/dev/dirsurvey]

The survey in the page is timed from the worker's call into the program to the first key read
(the drive opened, the tree walked, the listing drawn, the fonts parsed); the native run is
`dirsurvey --headless --keys q IMAGE` whole, process start included, each native run paired
with a page run. "Of it, waiting for the image" is the time the program waited for the image's
blocks: where the browser suspends WebAssembly calls they load in reader workers while it
works, elsewhere it reads them itself. Run it from Debian's own python3 (it needs
python3-selenium) after a build of the web and dev presets."""

import argparse
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "web"))
from web_session import Browser, Page, StaticServer  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), ".."))
CACHE = os.path.expanduser("~/.cache/dirsurvey-bench")
IMAGES = [("fat16", "FAT16 image, 54 dirs x 370 files"), ("fat32", "FAT32 image, 270 dirs x 370 files")]


def transferred(site):
    """(raw bytes, gzip-compressed bytes) of every file the page loads."""
    raw = packed = 0
    for name in sorted(os.listdir(site)):
        with open(os.path.join(site, name), "rb") as file:
            data = file.read()
        raw += len(data)
        # Already compressed files (the fonts) go as they are.
        packed += len(data) if name.endswith(".gz") else len(gzip.compress(data, 9))
    return raw, packed


def native_ms(binary, image):
    started = time.monotonic()
    subprocess.run([binary, "--headless", "--keys", "q", image], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.monotonic() - started) * 1000


def page_timings(browser, url, image):
    """One run in a freshly loaded page, the image picked once the page's waiting worker has
    loaded the program: (to the first frame, to the first key read, survey, the image's blocks
    read, the milliseconds the program waited for them, and from opening the page to that
    worker's program loaded)."""
    page = Page(browser, url)
    page.wait_for(lambda: browser.driver.execute_script("return window.dirsurveyPage.spareReady"),
                  "the waiting worker")
    page.pick_image(image)
    page.wait_for_key_read(1)
    timings = browser.driver.execute_script("return window.dirsurveyPage.timings")
    return (timings["firstFrame"] - timings["started"],
            timings["firstKeyRead"] - timings["started"],
            timings["firstKeyRead"] - timings["programStarted"], timings["reads"],
            timings["readMs"],
            browser.driver.execute_script(
                "const timings = window.dirsurveyPage.timings;"
                "return timings.workerReady - performance.timeOrigin"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--site", default=os.path.join(ROOT, "build/web/site"))
    parser.add_argument("--binary", default=os.path.join(ROOT, "build/dev/dirsurvey"))
    args = parser.parse_args()

    raw, packed = transferred(args.site)
    print(f"page files: {raw / 1024:,.0f} KiB, {packed / 1024:,.0f} KiB gzip-compressed")

    server = StaticServer(args.site)
    downloads = tempfile.mkdtemp(prefix="dirsurvey-bench-")
    browser = Browser(downloads)
    try:
        print("| image | native | page: survey | ratio | of it, waiting for the image | "
              "page: first frame | page: pick to first key read | ratio |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|")
        ready_times = []
        for name, title in IMAGES:
            image = os.path.join(CACHE, f"{name}.img")
            if not os.path.exists(image):
                subprocess.run([os.path.join(ROOT, "build/dev/whole_run_bench"), "--only", name,
                                "--runs", "1"], check=True, stdout=subprocess.DEVNULL)
            # Paired runs, native then page, so that both meet the same load of the machine;
            # the ratios are the medians of each pair's.
            native, runs = [], []
            for _ in range(args.runs):
                native.append(native_ms(args.binary, image))
                runs.append(page_timings(browser, server.url, image))
            frame, key, survey, reads, read_ms, ready = (
                statistics.median(run[i] for run in runs) for i in range(6))
            survey_ratio = statistics.median(run[2] / ms for run, ms in zip(runs, native))
            key_ratio = statistics.median(run[1] / ms for run, ms in zip(runs, native))
            print(f"| {title} | {statistics.median(native):,.1f} ms | {survey:,.1f} ms | "
                  f"{survey_ratio:.1f} | {read_ms:,.1f} ms, {reads:.0f} blocks read | "
                  f"{frame:,.0f} ms | {key:,.0f} ms | {key_ratio:.1f} |")
            ready_times.append(ready)
        print(f"opening the page to its worker's program and fonts loaded: "
              f"{statistics.median(ready_times):,.0f} ms")
    finally:
        browser.quit()
        server.stop()
        os.rmdir(downloads)


if __name__ == "__main__":
    main()
