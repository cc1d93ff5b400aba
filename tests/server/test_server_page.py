# SPDX-License-Identifier: GPL-2.0-or-later
"""sk-server --page from outside: the page's files with their types, gzip when the
request takes it, nothing else (other files of the folder, paths outside it, folders,
other methods), read once at the start; the WebSocket on the same port as before; a
folder that is not a page refused at the start with one line.
Usage: test_server_page.py SK_SERVER"""
import asyncio
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

from page_files import PAGE_TYPES as TYPES
from server_support import HOST, Server, check, connect, hello, recv


def make_page(folder):
    files = {
        "index.html": b"<!doctype html><title>page</title>" + b"<p>stripe</p>" * 300,
        "index.js": b"var SkPage = {};\n" * 400,
        "index.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 40,
        "manifest.webmanifest": b'{"name": "x"}' + b" " * 500,
        "sw.js": b"self.addEventListener('fetch', () => {});\n" * 20,
        "icon.svg": b"<svg xmlns='http://www.w3.org/2000/svg'/>" * 30,
        "icon-192.png": os.urandom(900),  # incompressible: always sent plain
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # Beside the page, as a build folder has them: never served.
    with open(os.path.join(folder, "CMakeCache.txt"), "w") as f:
        f.write("secret\n")
    os.mkdir(os.path.join(folder, "sub"))
    with open(os.path.join(folder, "sub", "index.js"), "w") as f:
        f.write("nested\n")
    return files


async def request(port, raw_request):
    """The whole answer to one raw request: (status, headers, body)."""
    r, w = await asyncio.open_connection("127.0.0.1", port)
    w.write(raw_request)
    await w.drain()
    data = await asyncio.wait_for(r.read(), 10)
    w.close()
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    return status, headers, body


def get(target, method="GET", extra=""):
    return (f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n{extra}\r\n").encode("latin-1")


async def page_checks(server, files, folder):
    port = server.port
    # Every file of the page, plain and compressed, with its type.
    for name, data in files.items():
        status, h, body = await request(port, get("/" + name))
        check(status == 200, f"/{name}: {status}")
        check(h.get("content-type") == TYPES[name], f"/{name}: type {h.get('content-type')}")
        check("content-encoding" not in h and body == data, f"/{name}: plain body differs ({len(body)} bytes)")
        check(int(h.get("content-length", -1)) == len(data), f"/{name}: length {h.get('content-length')}")
        check(h.get("x-content-type-options") == "nosniff", f"/{name}: nosniff")
        status, h, body = await request(port, get("/" + name, extra="Accept-Encoding: gzip, deflate, br\r\n"))
        check(status == 200 and h.get("content-type") == TYPES[name], f"/{name} (gzip): {status}")
        check("accept-encoding" in h.get("vary", "").lower(), f"/{name}: Vary {h.get('vary')}")
        if name == "icon-192.png":
            check("content-encoding" not in h and body == data, "an incompressible file goes plain")
        else:
            check(h.get("content-encoding") == "gzip", f"/{name}: not compressed though asked ({h})")
            check(gzip.decompress(body) == data, f"/{name}: the compressed copy is not the file")
            check(len(body) < len(data), f"/{name}: compressed {len(body)} of {len(data)}")
        status, h, body = await request(port, get("/" + name, extra="Accept-Encoding: gzip;q=0, br\r\n"))
        check(status == 200 and "content-encoding" not in h and body == data, f"/{name}: gzip;q=0 still gzip")
    # The page's addresses: / and its queries are index.html.
    for target in ("/", "/?host", "/?join=ABCDEF", "/index.html?join=ABCDEF"):
        status, h, body = await request(port, get(target))
        check(status == 200 and body == files["index.html"] and h["content-type"].startswith("text/html"),
              f"{target}: {status}")
    # HEAD: the length, no body.
    _, _, sent = await request(port, get("/index.js", extra="Accept-Encoding: gzip\r\n"))
    status, h, body = await request(port, get("/index.js", "HEAD", "Accept-Encoding: gzip\r\n"))
    check(status == 200 and body == b"" and int(h["content-length"]) == len(sent) and
          h.get("content-encoding") == "gzip", f"HEAD: {status} {h} {body[:20]!r}")
    # Nothing else: the folder's other files, folders, paths outside, tricks.
    outside = ["/CMakeCache.txt", "/sub/", "/sub/index.js", "/sub", "/../CMakeCache.txt", "/%2e%2e/etc/passwd",
               "/..%2fCMakeCache.txt", "/index.js/", "//index.js", "/INDEX.JS", "/%69ndex.js", "/index.js%00",
               "/./index.js", "/etc/passwd", "/icon-512.png", "/play", "*"]
    for target in outside:
        status, h, body = await request(port, get(target))
        check(status in (400, 404), f"{target}: {status} (should be refused)")
        check(b"secret" not in body and b"nested" not in body, f"{target}: leaked a file")
    for method in ("POST", "PUT", "DELETE"):
        status, h, _ = await request(port, get("/index.js", method, "Content-Length: 0\r\n"))
        check(status == 405 and "GET" in h.get("allow", ""), f"{method}: {status}")
    # Read once at the start: a file changed since is not what is served.
    with open(os.path.join(folder, "index.js"), "wb") as f:
        f.write(b"changed")
    status, _, body = await request(port, get("/index.js"))
    check(status == 200 and body == files["index.js"], "the page was read again after the start")
    # The WebSocket beside it, as without --page.
    ws = await connect(server.url)
    await ws.send(hello(HOST))
    w = await recv(ws)
    check(w["type"] == "WELCOME" and w["seat"] == 0, f"no room on /play beside the page: {w}")
    await ws.close()
    print("page served: %d files, %d paths refused" % (len(files), len(outside)))


def refused_at_start(binary, folder):
    cases = [(os.path.join(folder, "none"), "not a folder"), (folder, "index.wasm")]
    for page, said in cases:
        p = subprocess.run([binary, "--listen", "127.0.0.1:0", "--page", page], capture_output=True, text=True,
                           timeout=10)
        check(p.returncode == 1, f"--page {page}: exit {p.returncode}")
        check(p.stdout == "", f"--page {page}: listened ({p.stdout!r})")
        lines = p.stderr.strip().splitlines()
        check(len(lines) == 1 and lines[0].startswith("sk-server: --page") and said in lines[0],
              f"--page {page}: {p.stderr!r}")
    p = subprocess.run([binary, "--page"], capture_output=True, text=True, timeout=10)
    check(p.returncode == 2 and "--page" in p.stderr, f"--page without a folder: {p.returncode} {p.stderr!r}")
    print("bad folders refused")


def main():
    binary = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="sk_page_")
    try:
        files = make_page(folder)
        server = Server(binary, "--page", folder)
        try:
            asyncio.run(asyncio.wait_for(page_checks(server, files, folder), 120))
            check(server.alive(), "sk-server ended during the test")
            check(server.stop() == 0, "sk-server's exit code on SIGTERM")
        finally:
            if server.proc.poll() is None:
                server.proc.kill()
        empty = tempfile.mkdtemp(prefix="sk_page_", dir=folder)
        with open(os.path.join(empty, "index.html"), "w") as f:
            f.write("x")
        with open(os.path.join(empty, "index.js"), "w") as f:
            f.write("x")
        refused_at_start(binary, empty)
    finally:
        shutil.rmtree(folder)
    print("ok")


if __name__ == "__main__":
    main()
