#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Serves one folder (the web build) for a player's browser and for the tests: the
page's own files in it (.html, .js, .wasm, the manifest and the icons, and recordings
(.skr) put beside them to play with ?replay=NAME.skr) and nothing
else: no listings, no subfolders, not the build system's files beside them. On
127.0.0.1 unless --listen names another address.

Usage: web_serve.py FOLDER [PORT] [--listen ADDR]
       web_serve.py --check PORT [--listen ADDR]
PORT 0 (the default) takes a free one. The address is printed on the first line of
standard output once the server listens. --check only tells whether PORT is a port
that can be listened on there now (exit 0), or says why not (exit 1; 2 for no port)."""

import argparse
import http.server
import ipaddress
import os
import re
import socket
import sys
import urllib.parse

PAGE_FILE = re.compile(r"^/[A-Za-z0-9_.-]+\.(html|js|wasm|png|svg|webmanifest|skr)$")
LOOPBACK = "127.0.0.1"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".wasm": "application/wasm",
        ".png": "image/png",
        ".svg": "image/svg+xml",
        ".webmanifest": "application/manifest+json",
        ".skr": "application/octet-stream",  # a recording put beside the page (?replay=NAME.skr)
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


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def server_class(address):
    family = socket.AF_INET6 if ipaddress.ip_address(address).version == 6 else socket.AF_INET
    return type("PageServer", (Server,), {"address_family": family})


def port_number(text):
    try:
        port = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("the port must be a number, not %r" % text)
    if not 0 <= port <= 65535:
        raise argparse.ArgumentTypeError("the port must be 0 to 65535, not %d" % port)
    return port


def address(text):
    try:
        return str(ipaddress.ip_address(text))
    except ValueError:
        raise argparse.ArgumentTypeError("not an IP address: %r" % text)


def url_of(host, port):
    return "http://%s:%d/" % ("[%s]" % host if ":" in host else host, port)


def main(argv):
    parser = argparse.ArgumentParser(prog="web_serve.py", description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true", help="only check that the port is free")
    parser.add_argument("--listen", type=address, default=LOOPBACK, metavar="ADDR")
    parser.add_argument("where", nargs="+", metavar="FOLDER [PORT] | PORT")
    args = parser.parse_args(argv[1:])
    if args.check:
        if len(args.where) != 1:
            parser.error("--check takes one PORT")
        folder, port_text = None, args.where[0]
    else:
        if len(args.where) > 2:
            parser.error("FOLDER [PORT]")
        folder = os.path.abspath(args.where[0])
        port_text = args.where[1] if len(args.where) == 2 else "0"
    try:
        port = port_number(port_text)
    except argparse.ArgumentTypeError as e:
        print("web_serve.py: %s" % e, file=sys.stderr)
        return 2
    if folder is not None and not os.path.isfile(os.path.join(folder, "index.html")):
        print("web_serve.py: no index.html in %s" % folder, file=sys.stderr)
        return 1

    def handler(*a, **kw):
        return Handler(*a, directory=folder, **kw)

    try:
        server = server_class(args.listen)((args.listen, port), handler)
    except OSError as e:
        print("web_serve.py: cannot listen on %s port %d: %s" % (args.listen, port, e.strerror), file=sys.stderr)
        return 1
    if args.check:
        server.server_close()
        return 0
    print(url_of(args.listen, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
