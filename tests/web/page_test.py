"""The browser edition in headless Chromium: the page served from 127.0.0.1, checked against
the native dirsurvey on the same images, folders and keys."""

import gzip
import json
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import web_session
from web_session import Browser, Page, StaticServer, run_native, wait_for_file

MTOOLS = dict(os.environ, MTOOLS_SKIP_CHECK="1")


def make_fat16(folder, name="listing.img"):
    """A 20 MB FAT16 image of 60 folders with long names, over two listing pages, with files
    of several categories."""
    image = os.path.join(folder, name)
    subprocess.run(["mkfs.fat", "-C", "-F", "16", "-n", "PAGES", image, "20480"], check=True,
                   capture_output=True)
    source = os.path.join(folder, "tree")
    for number in range(60):
        sub = os.path.join(source, f"Project Folder {number:02d}")
        os.makedirs(sub)
        for extension, size in (("EXE", 30000 + number), ("txt", 700), ("Long Document.doc", 9000)):
            with open(os.path.join(sub, f"file{number}.{extension}"), "wb") as file:
                file.write(b"x" * size)
    with open(os.path.join(source, "COMMAND.COM"), "wb") as file:
        file.write(b"x" * 54645)
    subprocess.run(["mcopy", "-s", "-i", image] + [os.path.join(source, n) for n in
                                                  sorted(os.listdir(source))] + ["::/"],
                   check=True, capture_output=True, env=MTOOLS)
    shutil.rmtree(source)
    return image


def make_far_partition(folder):
    """A sparse 5 GiB image whose FAT32 partition starts 4 GiB in, behind an MBR: every read of
    it lies past what 32-bit offsets reach. It takes a few MiB of disk."""
    image = os.path.join(folder, "far.img")
    start, sectors = 8 << 20, 2 << 20  # in 512-byte sectors: at 4 GiB, 1 GiB long
    with open(image, "wb") as file:
        file.truncate((start + sectors) * 512)
        entry = bytes([0, 0, 0, 0, 0x0C, 0, 0, 0]) + struct.pack("<II", start, sectors)
        file.seek(446)
        file.write(entry)
        file.seek(510)
        file.write(b"\x55\xaa")
    subprocess.run(["mkfs.fat", "-F", "32", f"--offset={start}", "-n", "FAR", image,
                    str(sectors // 2)], check=True, capture_output=True)
    volume = f"{image}@@{start * 512}"
    for name in ("Far Away", "Far Away/Deeper Still", "DOS"):
        subprocess.run(["mmd", "-i", volume, f"::/{name}"], check=True, capture_output=True,
                       env=MTOOLS)
    subprocess.run(["mcopy", "-i", volume, "/dev/null", "::/Far Away/Nothing Here.txt"],
                   check=True, capture_output=True, env=MTOOLS)
    return image


class PageTest(unittest.TestCase):
    """One browser a test, on a server for the whole class; after each test, the browser's
    network log must name no host but 127.0.0.1."""

    @classmethod
    def setUpClass(cls):
        cls.server = StaticServer(web_session.SITE)
        cls.work = tempfile.mkdtemp(prefix="dirsurvey-web-test-")
        cls.image = make_fat16(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.without_suspending = None  # the address of a site served as such a browser gets it
        self.downloads = tempfile.mkdtemp(prefix="dirsurvey-downloads-")
        self.browser = Browser(self.downloads)
        self.page = Page(self.browser, self.server.url)

    def tearDown(self):
        self.browser.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)
        requests = self.browser.page_requests
        self.assertIn(self.server.url + "dirsurvey.wasm", requests, "the log holds the worker's")
        # Chromium suspends WebAssembly calls: the image is read by reader workers.
        self.assertIn(self.server.url + "reader.js", requests)
        if self.without_suspending:
            self.assertNotIn(self.without_suspending + "reader.js", requests)
        self.assertEqual([], web_session.leaving_urls(requests))

    def assertCanvasIs(self, picture, what):
        width, height, pixels = self.page.canvas_pixels()
        self.assertEqual(picture[:2], (width, height), what)
        self.assertTrue(picture[2] == pixels, f"{what}: the canvas differs from the picture")

    def run_keys(self, keys, native, picture=None):
        """Types `keys` one at a time, checking the canvas and the snapshot at each key read
        against the native run, and at the end. With `picture`, the browser's screenshot of the
        page at the first key read goes to that file."""
        for number, key in enumerate(keys, 1):
            self.page.wait_for_key_read(number)
            self.assertCanvasIs(native["pictures"][number - 1], f"key read {number}")
            if picture and number == 1:
                self.page.driver.save_screenshot(picture)
            self.page.type(key)
        self.page.wait_for_end()
        self.assertEqual("ended", self.page.state(), self.page.status())
        self.assertCanvasIs(native["pictures"][-1], "the end")
        self.assertEqual(native["snapshots"], self.page.snapshots())

    def test_listing_pages_bell_and_reports_match_the_native_run(self):
        keys = "mxmq"  # both pages, a bell, the first page again, quit
        native_json = run_native(self.work, "listing.img", keys, report_format="json")
        native_text = run_native(self.work, "listing.img", keys, report_format="text")
        self.assertEqual(0, native_json["status"], native_json["stderr"])
        self.assertIn("bells: 1", native_json["snapshots"][2])
        self.page.pick_image(self.image)
        # The README's picture of the page (docs/web-page.png) is this one.
        self.run_keys(keys, native_json, picture=os.environ.get("DIRSURVEY_PAGE_PICTURE"))
        self.page.click("report-json")
        self.page.click("report-text")
        self.assertEqual(native_json["report"],
                         wait_for_file(os.path.join(self.downloads, "listing.img-report.json")))
        self.assertEqual(native_text["report"],
                         wait_for_file(os.path.join(self.downloads, "listing.img-report.txt")))
        self.page.click("screen-png")
        screen = os.path.join(self.downloads, "listing.img-screen.png")
        wait_for_file(screen)
        self.assertEqual(native_json["pictures"][-1], web_session.read_png(screen))

    def test_adapters_and_refusals_match_the_native_pictures(self):
        cases = [
            # A VGA on a monochrome monitor lists in 25 rows, in the chosen phosphor.
            ({"adapter": "vga-mono", "phosphor": "amber"}, "mq"),
            # Refused at 80x25: a monochrome card, and a colour card in its 8x8 font.
            ({"adapter": "mda", "phosphor": "green"}, "x"),
            ({"adapter": "cga"}, "x"),
        ]
        for options, keys in cases:
            with self.subTest(**options):
                native = run_native(self.work, "listing.img", keys,
                                    *[arg for name, value in options.items()
                                      for arg in (f"--{name}", value)])
                self.assertEqual(0, native["status"], native["stderr"])
                self.page.set_options(**options)
                self.page.pick_image(self.image)
                self.run_keys(keys, native)

    def test_gzip_compressed_image_shows_as_the_raw_one(self):
        packed = os.path.join(self.work, "listing.img.gz")
        with open(self.image, "rb") as raw, gzip.open(packed, "wb") as out:
            shutil.copyfileobj(raw, out)
        native = run_native(self.work, "listing.img", "mq")
        self.page.pick_image(packed)
        self.run_keys("mq", native)

    def test_dropped_image_shows_as_the_native_run_shows_it(self):
        floppy = os.path.join(self.work, "dropped.img")
        subprocess.run(["mkfs.fat", "-C", "-n", "DROPPED", floppy, "1440"], check=True,
                       capture_output=True)
        subprocess.run(["mmd", "-i", floppy, "::/GAMES"], check=True, capture_output=True,
                       env=MTOOLS)
        subprocess.run(["mcopy", "-i", floppy, "/dev/null", "::/GAMES/Read Me.txt"],
                       check=True, capture_output=True, env=MTOOLS)
        native = run_native(self.work, "dropped.img", "q")
        self.assertEqual(0, native["status"], native["stderr"])
        self.page.drop_file(floppy)
        self.run_keys("q", native)

    def test_browser_that_cannot_suspend_calls_shows_the_same(self):
        # Such a browser's worker reads the image itself and unwinds the program's stack at
        # its key waits: the same site, in a worker that finds no WebAssembly.Suspending.
        site = os.path.join(self.work, "site-without-suspending")
        shutil.copytree(web_session.SITE, site, dirs_exist_ok=True)
        with open(os.path.join(site, "worker.js"), "r+", encoding="utf-8") as file:
            script = file.read()
            file.seek(0)
            file.write("delete WebAssembly.Suspending;\n" + script)
        server = StaticServer(site)
        try:
            self.without_suspending = server.url
            native = run_native(self.work, "listing.img", "mxmq")
            self.page = Page(self.browser, server.url)
            self.page.pick_image(self.image)
            self.run_keys("mxmq", native)
        finally:
            server.stop()

    def test_image_read_past_4_gib(self):
        make_far_partition(self.work)
        native = run_native(self.work, "far.img", "q")
        self.assertEqual(0, native["status"], native["stderr"])
        self.page.pick_image(os.path.join(self.work, "far.img"))
        self.run_keys("q", native)

    def test_damaged_image_is_one_line_and_the_page_goes_on(self):
        with open(self.image, "rb") as file:
            boot_sector_cut_short = file.read(300)
        cases = {
            "noise.img": bytes(range(256)) * 400,
            "truncated.img": boot_sector_cut_short,
            "empty.img": b"",
        }
        for name, content in cases.items():
            with self.subTest(name):
                path = os.path.join(self.work, name)
                with open(path, "wb") as file:
                    file.write(content)
                native = run_native(self.work, name, "q")
                self.assertEqual(2, native["status"])
                self.page.pick_image(path)
                self.page.wait_for_end()
                self.assertEqual("error", self.page.state())
                self.assertEqual(native["stderr"].strip(), self.page.status())
        # And the page still runs an image.
        self.page.pick_image(self.image)
        self.page.wait_for_key_read(1)

    def test_picked_folder_shows_as_the_native_run_shows_it(self):
        folder = os.path.join(self.work, "picked")
        files = {
            "AUTOEXEC.BAT": 120, "Read Me.txt": 300, "readme.txt": 20, ".profile": 50,
            "DOS/EDIT.COM": 4000, "DOS/mem.exe": 7000, "Program Files/setup.exe": 90000,
            "Program Files/Common Stuff/library.dll": 1234, "Program Files/PROGRA~1/x.bas": 1,
            "games/doom.wad": 12000000, ".git/config": 40, "Écrits/lettre.doc": 900,
        }
        for path, size in files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
            with open(os.path.join(folder, path), "wb") as file:
                file.write(b"x" * size)
        native = run_native(self.work, "picked", "xq", report_format="json")
        self.assertEqual(0, native["status"], native["stderr"])
        self.page.pick_folder(folder)
        self.page.wait_for_key_read(1)
        self.page.type("x")
        self.page.wait_for_key_read(2)
        self.page.type("q")
        self.page.wait_for_end()
        self.assertEqual(native["snapshots"], self.page.snapshots())
        # The same report but for the disk's figures, which the browser cannot know (and what
        # the analyser works out from them): every directory with its real path, the counts.
        native_report, page_report = json.loads(native["report"]), json.loads(self.page.report())
        self.assertIn("host", native_report["volume"])
        self.assertNotIn("host", page_report["volume"])
        for report in (native_report, page_report):
            del report["volume"]
            for figure in ("used_bytes_per_file", "free_percent", "used_percent"):
                del report["totals"][figure]
        self.assertEqual(native_report, page_report)


if __name__ == "__main__":
    unittest.main()
