#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Serves one folder (the web build) on 127.0.0.1 only, for a player's browser and for
the tests: the page's own files in it (.html, .js, .wasm) and nothing else: no
listings, no subfolders, not the build system's files beside them.

Usage: web_serve.py FOLDER [PORT]. PORT 0 (the default) takes a free one. The address
is printed on the first line of standard output once the server listens."""

import http.server
import os
import re
import sys
import urllib.parse

PAGE_FILE = re.compile(r"^/[A-Za-z0-9_.-]+\.(html|js|wasm)$")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        "": "application/octet-stream",
    }

    def send_head(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/":
            path = "/index.html"
        if not PAGE_FILE.match(path) or ".." in path:
            self.send_error(404, "Not found")
            return None
        self.path = path
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def end_headers(self):
        # A rebuilt game is taken at the next load, never an old copy.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("SK_WEB_SERVE_LOG"):
            super().log_message(fmt, *args)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    folder = os.path.abspath(argv[1])
    if not os.path.isfile(os.path.join(folder, "index.html")):
        print("web_serve.py: no index.html in %s" % folder, file=sys.stderr)
        return 1
    try:
        port = int(argv[2]) if len(argv) == 3 else 0
    except ValueError:
        print("web_serve.py: the port must be a number", file=sys.stderr)
        return 2
    if not 0 <= port <= 65535:
        print("web_serve.py: the port must be 0 to 65535", file=sys.stderr)
        return 2

    def handler(*args, **kwargs):
        return Handler(*args, directory=folder, **kwargs)

    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        print("web_serve.py: cannot listen on 127.0.0.1:%d: %s" % (port, e.strerror), file=sys.stderr)
        return 1
    server.daemon_threads = True
    print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
