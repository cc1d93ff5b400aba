#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""tools/web.sh says what is wrong with its port or address before it builds anything
(a stand-in deps.sh marks where the build would begin), warns when it is to serve
beyond this machine; web_serve.py serves the page's own files on the address it is
given, with their types, and nothing else."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../../.."))


class WebSh(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="sk-web-sh-")
        os.mkdir(os.path.join(self.tree, "tools"))
        for f in ("web.sh", "web_serve.py"):
            shutil.copy(os.path.join(ROOT, "tools", f), os.path.join(self.tree, "tools", f))
        self.marker = os.path.join(self.tree, "build-began")
        with open(os.path.join(self.tree, "tools", "deps.sh"), "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nexit 1\n" % self.marker)
        os.chmod(os.path.join(self.tree, "tools", "deps.sh"), 0o755)
        self.taken = socket.socket()
        self.taken.bind(("127.0.0.1", 0))
        self.taken.listen()

    def tearDown(self):
        self.taken.close()
        shutil.rmtree(self.tree)

    def run_web_sh(self, *args):
        return subprocess.run(["bash", os.path.join(self.tree, "tools", "web.sh"), *args],
                              capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)

    def test_refused_before_the_build(self):
        taken = str(self.taken.getsockname()[1])
        cases = [
            (["--port", "abc"], 2, "must be a number"),
            (["--port", "70000"], 2, "must be a number from 0 to 65535"),
            (["--port", "123456789012345678901"], 2, "must be a number from 0 to 65535"),
            (["--port"], 2, "usage"),
            (["--listen", "nowhere", "--port", "0"], 1, "not an IP address"),
            (["--port", taken], 1, "cannot listen on 127.0.0.1 port " + taken),
            # Not an address of this machine (a documentation network): nothing is sent.
            (["--listen", "192.0.2.1", "--port", "0"], 1, "cannot listen on 192.0.2.1"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args):
                r = self.run_web_sh(*args)
                self.assertEqual(r.returncode, code, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(self.marker), "the build began")

    def test_a_network_address_is_warned_of(self):
        r = self.run_web_sh("--listen", "192.0.2.1", "--port", "0")
        self.assertIn("anyone on that network can reach", r.stderr)
        r = self.run_web_sh("--listen", "127.0.0.1", "--port", "0")
        self.assertNotIn("anyone", r.stderr)

    def test_a_free_port_goes_on_to_the_build(self):
        # --build-only serves nothing, so it checks no port.
        for args in (["--port", "0"], ["--build-only"]):
            with self.subTest(args=args):
                r = self.run_web_sh(*args)
                self.assertTrue(os.path.exists(self.marker), r.stderr)
                os.remove(self.marker)


class WebServe(unittest.TestCase):
    def test_the_page_files_on_the_address_given(self):
        folder = tempfile.mkdtemp(prefix="sk-web-serve-")
        self.addCleanup(shutil.rmtree, folder)
        for name in ("index.html", "manifest.webmanifest", "icon-192.png", "secret.txt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write(name)
        os.mkdir(os.path.join(folder, "CMakeFiles"))
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "web_serve.py"),
                                   "--listen", "127.0.0.2", folder, "0"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait, 10)
        self.addCleanup(server.terminate)
        url = server.stdout.readline().strip()
        self.assertTrue(url.startswith("http://127.0.0.2:"), url)
        want = {"": "text/html; charset=utf-8", "manifest.webmanifest": "application/manifest+json",
                "icon-192.png": "image/png"}
        for path, kind in want.items():
            with urllib.request.urlopen(url + path, timeout=10) as r:
                self.assertEqual(r.headers["Content-Type"], kind)
        for path in ("secret.txt", "CMakeFiles/", "../index.html"):
            with self.subTest(path=path), self.assertRaises(urllib.error.HTTPError) as e:
                urllib.request.urlopen(url + path, timeout=10)
            self.assertEqual(e.exception.code, 404)


if __name__ == "__main__":
    unittest.main()
