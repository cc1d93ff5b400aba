# SPDX-License-Identifier: GPL-2.0-or-later
"""wss:// through Debian's nginx on loopback in front of two sk-servers side by side,
with the committed proxy configuration and a self-signed certificate made here: rooms
named for either server reach that server (and only it), a room whose code a server
picked is joined through the proxy by its code, both players relay both ways over TLS,
and other paths are 404. The game itself (sk, which speaks plain WebSocket: the test
gives the proxy a plain listener on loopback beside the TLS one) names its room in the
path, and so reaches the server that holds it, for rooms of either server.
Usage: test_server_nginx.py SK_SERVER NGINX_CONF SK"""
import asyncio
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

import websockets

from server_support import (JOIN, JOINED, Server, check, hello, input_msg, parse, recv, start)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_certificate(d):
    cert, key = os.path.join(d, "cert.pem"), os.path.join(d, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def nginx_config(d, template, port, plain_port, cert, key, a_port, n_port):
    with open(template) as f:
        text = f.read()
    for old, new in (("listen 443 ssl;", f"listen 127.0.0.1:{port} ssl;\n    listen 127.0.0.1:{plain_port};"),
                     ("/etc/ssl/certs/play.example.org.pem", cert), ("/etc/ssl/private/play.example.org.key", key),
                     ("127.0.0.1:8491", f"127.0.0.1:{a_port}"), ("127.0.0.1:8492", f"127.0.0.1:{n_port}")):
        check(old in text, f"the configuration has {old}")
        text = text.replace(old, new)
    with open(os.path.join(d, "sk-server.conf"), "w") as f:
        f.write(text)
    conf = os.path.join(d, "nginx.conf")
    temp = "".join(f"    {kind}_temp_path {d}/{kind};\n" for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    with open(conf, "w") as f:
        f.write(f"daemon off;\nmaster_process off;\npid {d}/nginx.pid;\nerror_log {d}/error.log info;\n"
                f"events {{ worker_connections 256; }}\n"
                f"http {{\n    access_log {d}/access.log;\n{temp}    include {d}/sk-server.conf;\n}}\n")
    return conf


async def through(url, ctx, first):
    ws = await websockets.connect(url, ssl=ctx, ping_interval=None, open_timeout=5)
    await ws.send(first)
    return ws, parse(await asyncio.wait_for(ws.recv(), 5))


async def play_a_little(host, guest):
    """START and an INPUT each way: the room really relays."""
    await host.send(start())
    check((await recv(guest))["type"] == "START", "the guest gets START through the proxy")
    await host.send(input_msg(0, 2, 39, [(25, ord("q"), 0)]))
    await guest.send(input_msg(1, 1, 39, [(30, 72, 1)]))
    m = await recv(guest)
    check(m["type"] == "INPUT" and m["seq"] == 2, m)
    m = await recv(host)
    check(m["type"] == "INPUT" and m["seat"] == 1, m)


async def scenario(port, cert, servers):
    ctx = ssl.create_default_context(cafile=cert)
    base = f"wss://127.0.0.1:{port}/play"
    # Rooms a host names: each goes to the server its first letter names.
    for name, home, elsewhere in ((b"A-room", servers["A"], servers["N"]), (b"N-room", servers["N"], servers["A"])):
        host, w = await through(f"{base}?room={name.decode()}", ctx, hello(1, name))
        check(w["type"] == "WELCOME" and w["code"] == name.decode(), f"host {name}: {w}")
        guest, g = await through(f"{base}?room={name.decode()}", ctx, hello(JOIN, name))
        check(g["type"] == "WELCOME" and g["seat"] == 1, f"join {name}: {g}")
        check(await recv(host) == {"type": "PEER", "seat": 1, "state": JOINED}, "joined")
        await play_a_little(host, guest)
        # The room is on its own server, and not on the other.
        for srv, there in ((home, True), (elsewhere, False)):
            ws = await websockets.connect(srv.url, ping_interval=None)
            await ws.send(hello(JOIN, name))
            m = parse(await asyncio.wait_for(ws.recv(), 5))
            check((m["type"] == "WELCOME") == there, f"{name} on port {srv.port}: {m}")
            await ws.close()
        await host.close()
        await guest.close()
    # Rooms whose code a server picks: joined through the proxy by the code.
    prefixes = set()
    for _ in range(6):
        host, w = await through(base, ctx, hello(1))
        code = w["code"]
        prefixes.add(code[0])
        check(code[0] in "AN", f"a picked code begins with its server's letter: {code}")
        guest, g = await through(f"{base}?room={code}", ctx, hello(JOIN, code.encode()))
        check(g["type"] == "WELCOME" and g["seat"] == 1, f"join {code} through the proxy: {g}")
        await recv(host)
        await play_a_little(host, guest)
        await host.close()
        await guest.close()
    print(f"picked codes began with {sorted(prefixes)}")


def sk_joins(sk, plain_port, name):
    """The real game joins room `name` through the proxy's plain listener: what it said
    first after connecting (its WELCOME as the guest, or a refusal), then it is ended."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    p = subprocess.Popen([sk, "--join", f"127.0.0.1:{plain_port}", "--room", name], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    try:
        line = p.stderr.readline()  # sk waits for the START after this line, or ends
    finally:
        p.kill()
        p.wait(10)
    return line


async def sk_finds_rooms_of_both_servers(port, plain_port, cert, sk):
    """Rooms named for either server, opened through the proxy; sk joins each by its
    name. Without the code in its path the proxy would send it to either server, and
    half of these joins would find no such room."""
    ctx = ssl.create_default_context(cafile=cert)
    loop = asyncio.get_running_loop()
    for name in (b"A-first", b"N-first", b"A-second", b"N-second", b"A-third", b"N-third"):
        host, w = await through(f"wss://127.0.0.1:{port}/play?room={name.decode()}", ctx, hello(1, name))
        check(w["type"] == "WELCOME", f"host {name}: {w}")
        line = await loop.run_in_executor(None, sk_joins, sk, plain_port, name.decode())
        check(f"joined room {name.decode()}" in line, f"sk joining {name} through the proxy said: {line!r}")
        check((await recv(host))["type"] == "PEER", "the host learns sk joined")
        await host.close()


def get_status(port, cert, path):
    ctx = ssl.create_default_context(cafile=cert)
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        with ctx.wrap_socket(raw, server_hostname="127.0.0.1") as s:
            s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
            return s.recv(64).split(b" ")[1]


def main():
    binary, template, sk = sys.argv[1], sys.argv[2], sys.argv[3]
    for tool in ("nginx", "openssl"):
        if not shutil.which(tool) and not os.path.exists(f"/usr/sbin/{tool}"):
            print(f"{tool} is not installed (tools/deps.sh test installs it)")
            return 1
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    servers = {"A": Server(binary, "--code-prefix", "A"), "N": Server(binary, "--code-prefix", "N")}
    proxy = None
    with tempfile.TemporaryDirectory() as d:
        try:
            cert, key = make_certificate(d)
            port, plain_port = free_port(), free_port()
            conf = nginx_config(d, template, port, plain_port, cert, key, servers["A"].port, servers["N"].port)
            proxy = subprocess.Popen([nginx, "-e", f"{d}/error.log", "-p", d, "-c", conf], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 10
            while True:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    if proxy.poll() is not None:
                        check(False, f"nginx ended: {proxy.stdout.read().decode(errors='replace')}")
                    check(time.monotonic() < deadline, "nginx does not listen")
                    time.sleep(0.1)
            asyncio.run(asyncio.wait_for(scenario(port, cert, servers), 120))
            asyncio.run(asyncio.wait_for(sk_finds_rooms_of_both_servers(port, plain_port, cert, sk), 120))
            # Outside /play: 404 (nginx itself refuses a path above the root: 400); /play
            # without the upgrade reaches sk-server, which has no page there: 404.
            for path, answers in (("/", {b"404"}), ("/index.html", {b"404"}), ("/../etc/passwd", {b"400", b"404"}),
                                  ("/play", {b"404"}), ("/play?room=AAAAAA", {b"404"})):
                status = get_status(port, cert, path)
                check(status in answers, f"{path} through the proxy: {status}")
            for s in servers.values():
                check(s.alive() and s.stop() == 0, "sk-server ends cleanly")
        finally:
            if proxy and proxy.poll() is None:
                proxy.terminate()
                proxy.wait(10)
            for s in servers.values():
                if s.proc.poll() is None:
                    s.proc.kill()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
