# SPDX-License-Identifier: GPL-2.0-or-later
"""The page's files as sk-server --page serves them: each with the type a browser needs,
and the program's own ones compressed. Shared by the server's and the package's tests."""

PAGE_TYPES = {
    "index.html": "text/html; charset=utf-8",
    "index.js": "text/javascript; charset=utf-8",
    "index.wasm": "application/wasm",
    "manifest.webmanifest": "application/manifest+json",
    "sw.js": "text/javascript; charset=utf-8",
    "icon.svg": "image/svg+xml",
    "icon-192.png": "image/png",
    "icon-512.png": "image/png",
}
PAGE_GZIPPED = ("index.html", "index.js", "index.wasm")
