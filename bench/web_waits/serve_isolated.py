#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Serves this folder's build on 127.0.0.1 with the cross-origin isolation headers that
a Worker's SharedArrayBuffer needs (the game's own page needs none). Prints the address.
Usage: serve_isolated.py FOLDER"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print("http://127.0.0.1:%d/index.html" % server.server_address[1], flush=True)
server.serve_forever()
