#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""cmake --install and its way back, and the desktop files the build makes: the AppStream
metadata passes appstreamcli validate --pedantic without a word, with its home page,
keyboard and gamepad and a screenshot the game drew at build time (the same in every
build); the icons are compressed PNGs. Installed under a scratch prefix (and once with
DESTDIR), the desktop entry names the installed sk by its full path, sk runs from there
and finds sk-replay, and sk-server's unit names the installed sk-server and, with no page
built for the install, serves none; the uninstall target then leaves the tree exactly as it was, the
folders that were there before included.

Usage: test_install.py BUILD-DIR SOURCE-DIR HOMEPAGE. Exit status 0 when every check passed."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sklib  # noqa: E402

APP_ID = "cz.stezkovka.stezkovka"
SCREENSHOT = ("screenshots", "demonstration.png")
# The icons are a few flat colours: compressed, each is a few hundred bytes.
ICON_MOST_BYTES = 1024
GREEN, CYAN, WHITE, YELLOW = (0, 170, 0, 255), (0, 170, 170, 255), (255, 255, 255, 255), (255, 255, 85, 255)
LEAST_TRAIL_PIXELS = 200
GOLDEN = os.path.join("tests", "replay", "golden", "demo-obstacles")


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def run(*cmd, **kw):
    return subprocess.run(list(cmd), capture_output=True, text=True, timeout=kw.pop("timeout", 120), **kw)


def tree(root):
    """Every path under root (folders with a trailing slash)."""
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for d in dirs:
            found.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            found.add(os.path.normpath(os.path.join(rel, f)))
    return found


def main(build, source, homepage):
    results = sklib.Results()
    scratch = tempfile.mkdtemp(prefix="sk-install-")

    def metainfo():
        path = os.path.join(build, APP_ID + ".metainfo.xml")
        r = run("appstreamcli", "validate", "--pedantic", "--no-net", path)
        print("     %s" % r.stdout.strip().splitlines()[-1])
        lines = [l for l in r.stdout.splitlines() if re.match(r"^[EWIP]: ", l)]
        expect(r.returncode == 0 and not lines, "appstreamcli validate --pedantic:\n%s%s" % (r.stdout, r.stderr))
        root = ET.parse(path).getroot()
        expect(root.findtext("id") == APP_ID and APP_ID == APP_ID.lower(), "id %r" % root.findtext("id"))
        expect(root.findtext("launchable") == APP_ID + ".desktop", "launchable %r" % root.findtext("launchable"))
        expect(root.findtext("url[@type='homepage']") == homepage, "homepage %r" % root.findtext("url"))
        controls = {c.text for c in root.findall("supports/control")}
        expect({"keyboard", "gamepad"} <= controls, "supports %s" % controls)
        image = root.find("screenshots/screenshot[@type='default']/image")
        expect(image is not None and image.text.startswith(homepage) and image.text.endswith("/".join(SCREENSHOT)),
               "the screenshot's address %r" % (image is not None and image.text))
        expect((image.get("width"), image.get("height")) == ("640", "480"), "the screenshot's size %s" % image.attrib)

    results.check("the AppStream metadata: appstreamcli validate --pedantic says nothing; home page, keyboard "
                  "and gamepad, a screenshot", metainfo)

    def screenshot():
        path = os.path.join(build, *SCREENSHOT)
        w, h, rows = sklib.read_png(path)
        expect((w, h) == (640, 480), "the screenshot is %dx%d" % (w, h))
        counts = {}
        for row in rows:
            for p in row:
                counts[p] = counts.get(p, 0) + 1
        # Play happened: both trails have grown, the wall and the score line stand.
        for colour, least in ((GREEN, LEAST_TRAIL_PIXELS), (CYAN, LEAST_TRAIL_PIXELS), (WHITE, 640), (YELLOW, 1)):
            expect(counts.get(colour, 0) >= least, "%d pixels of %s in the screenshot" % (counts.get(colour, 0), colour))
        again = os.path.join(scratch, "again.png")
        r = run(os.path.join(build, "sk_make_screenshot"), again)
        expect(r.returncode == 0, "sk_make_screenshot: %s" % r.stderr)
        with open(path, "rb") as a, open(again, "rb") as b:
            expect(a.read() == b.read(), "the screenshot drawn again differs")
        print("     640x480, %d green and %d cyan trail pixels, the same when drawn again"
              % (counts[GREEN], counts[CYAN]))

    results.check("the screenshot: a demonstration drawn by the game, the same every time", screenshot)

    def icons():
        for size in (32, 64, 128, 256):
            path = os.path.join(build, "icons", "%dx%d" % (size, size), APP_ID + ".png")
            w, h, rows = sklib.read_png(path)
            n = os.path.getsize(path)
            expect((w, h) == (size, size), "%s is %dx%d" % (path, w, h))
            expect(n <= ICON_MOST_BYTES, "%s has %d bytes: not compressed" % (path, n))
            print("     %dx%d: %d bytes" % (size, size, n))

    results.check("the icons: compressed PNGs of their sizes", icons)

    # (name, prefix to install to, DESTDIR or None)
    cases = [("--prefix a scratch folder", os.path.join(scratch, "home", ".local"), None),
             ("DESTDIR and --prefix /usr/local", "/usr/local", os.path.join(scratch, "staged"))]
    for name, prefix, destdir in cases:
        def install_and_back(prefix=prefix, destdir=destdir):
            top = destdir or prefix
            root = (destdir or "") + prefix
            # What stood there before: folders the install also uses, and someone else's file.
            os.makedirs(os.path.join(root, "share", "applications"))
            os.makedirs(os.path.join(root, "games"))
            with open(os.path.join(root, "share", "applications", "other.desktop"), "w") as f:
                f.write("[Desktop Entry]\n")
            before = tree(top)
            env = dict(os.environ)
            env.pop("DESTDIR", None)
            if destdir:
                env["DESTDIR"] = destdir
            r = run("cmake", "--install", build, "--prefix", prefix, env=env)
            expect(r.returncode == 0, "cmake --install: %s%s" % (r.stdout[-2000:], r.stderr[-2000:]))
            entry = open(os.path.join(root, "share", "applications", APP_ID + ".desktop")).read().splitlines()
            execs = [l for l in entry if l.startswith("Exec=")]
            expect(execs == ["Exec=%s/games/sk" % prefix], "the desktop entry says %s" % execs)
            r = run("desktop-file-validate", os.path.join(root, "share", "applications", APP_ID + ".desktop"))
            expect(r.returncode == 0 and not r.stdout.strip(), "desktop-file-validate: %s%s" % (r.stdout, r.stderr))
            # No page was built for this install: none is installed, and the unit serves none.
            unit = open(os.path.join(root, "lib", "systemd", "system", "sk-server.service")).read().splitlines()
            execs = [l for l in unit if l.startswith("ExecStart=")]
            expect(execs == ["ExecStart=%s/games/sk-server --listen 127.0.0.1:8490" % prefix], "the unit says %s" % execs)
            expect(not os.path.exists(os.path.join(root, "share", "games", "stezkovka")), "a page was installed")
            sk = os.path.join(root, "games", "sk")
            quiet = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            r = run(sk, "--replay", os.path.join(source, GOLDEN + ".skr"), "--fast", env=quiet,
                    stdin=subprocess.DEVNULL, timeout=60)
            expected = open(os.path.join(source, GOLDEN + ".expected")).read()
            expect(r.returncode == 0 and r.stdout == expected,
                   "the installed sk --replay --fast: exit %d\n%s%s" % (r.returncode, r.stdout, r.stderr))
            installed = tree(top) - before
            r = run("cmake", "--build", build, "--target", "uninstall", env=env)
            expect(r.returncode == 0, "the uninstall target: %s%s" % (r.stdout[-2000:], r.stderr[-2000:]))
            after = tree(top)
            expect(after == before, "left behind: %s; taken away: %s" % (sorted(after - before)[:10],
                                                                         sorted(before - after)[:10]))
            print("     %d paths installed, none left" % len(installed))

        results.check("cmake --install with %s: Exec names the installed sk, which plays a recording; "
                      "the uninstall target leaves the tree as it was" % name, install_and_back)
    shutil.rmtree(scratch, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print("usage: %s BUILD-DIR SOURCE-DIR HOMEPAGE" % sys.argv[0])
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
