# SPDX-License-Identifier: GPL-2.0-or-later
"""Helpers for the tests of sk-server: the real server on 127.0.0.1 port 0, the
protocol's messages packed and read (docs/network-protocol.md), well-behaved clients
through Debian's python3-websockets, raw sockets for the hostile ones."""
import asyncio
import os
import signal
import struct
import subprocess
import sys

import websockets

PROTOCOL = 1
RULES = 1

HELLO, WELCOME, REFUSED, PEER = 0x01, 0x02, 0x03, 0x04
START, INPUT, HASH, PAUSE, PING, PONG, BYE = 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16
HOST, JOIN, RESUME = 1, 2, 3
JOINED, LEFT, BACK, GONE = 1, 2, 3, 4
REASON = {1: "protocol version", 2: "rules version", 3: "unknown room", 4: "name taken", 5: "malformed",
          6: "server full", 7: "bad token"}


def hello(intent, name=b"", token=0, resume_seq=0, protocol=PROTOCOL, rules=RULES):
    return struct.pack("<BBHBB", HELLO, protocol, rules, intent, len(name)) + name + struct.pack("<QI", token, resume_seq)


def start(seq=1, base_clock=1700000000, delay=20):
    return struct.pack("<BBIIHH", START, 0, seq, base_clock, delay, 10)


def input_msg(seat, seq, upto, keys=()):
    return struct.pack("<BBIIB", INPUT, seat, seq, upto, len(keys)) + b"".join(
        struct.pack("<IBB", at, value, ext) for at, value, ext in keys)


def ping(seat, ident, sent_us=0):
    return struct.pack("<BBIQ", PING, seat, ident, sent_us)


def pong(seat, ident, sent_us=0):
    return struct.pack("<BBIQ", PONG, seat, ident, sent_us)


def bye(seat, seq, reason=1):
    return struct.pack("<BBIB", BYE, seat, seq, reason)


def parse(b):
    """A message from the server as a dict; raises on anything we do not expect."""
    t = b[0]
    if t == WELCOME:
        seat, n = b[1], b[2]
        token, acked = struct.unpack("<QI", b[3 + n:])
        return {"type": "WELCOME", "seat": seat, "code": b[3:3 + n].decode(), "token": token, "acked_seq": acked}
    if t == REFUSED:
        return {"type": "REFUSED", "reason": b[1], "text": b[3:3 + b[2]].decode()}
    if t == PEER:
        return {"type": "PEER", "seat": b[1], "state": b[2]}
    if t in (START, INPUT, HASH, PAUSE, BYE):
        seat, seq = struct.unpack("<BI", b[1:6])
        d = {"type": {START: "START", INPUT: "INPUT", HASH: "HASH", PAUSE: "PAUSE", BYE: "BYE"}[t], "seat": seat,
             "seq": seq}
        if t == INPUT:
            d["upto"] = struct.unpack("<I", b[6:10])[0]
        return d
    if t in (PING, PONG):
        seat, ident, sent = struct.unpack("<BIQ", b[1:])
        return {"type": "PING" if t == PING else "PONG", "seat": seat, "id": ident}
    raise AssertionError(f"unexpected message {b!r}")


class Server:
    """sk-server on a free port of 127.0.0.1; its first line names the port."""

    def __init__(self, binary, *args):
        self.proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("listening on 127.0.0.1:"):
            self.proc.kill()
            raise AssertionError(f"first line: {line!r}; stderr: {self.proc.stderr.read()}")
        self.port = int(line.rsplit(":", 1)[1])
        self.url = f"ws://127.0.0.1:{self.port}/play"

    def alive(self):
        return self.proc.poll() is None

    def rss_kb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        """SIGTERM: a clean exit 0."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise AssertionError("sk-server did not end on SIGTERM")
        return code


async def connect(url, timeout=5):
    return await asyncio.wait_for(websockets.connect(url, ping_interval=None, max_size=1 << 20, open_timeout=timeout),
                                  timeout)


async def recv(ws, timeout=5):
    return parse(await asyncio.wait_for(ws.recv(), timeout))


async def recv_until(ws, kind, timeout=5):
    """Messages up to and including the first of `kind`."""
    got = []
    while True:
        m = await recv(ws, timeout)
        got.append(m)
        if m["type"] == kind:
            return got


async def closed(ws, timeout=5):
    """Waits for the server to close; returns the close code, reading what comes before."""
    try:
        while True:
            await asyncio.wait_for(ws.recv(), timeout)
    except websockets.ConnectionClosed:
        return ws.close_code


async def open_room(url, name=b""):
    host = await connect(url)
    await host.send(hello(HOST, name))
    w = await recv(host)
    assert w["type"] == "WELCOME" and w["seat"] == 0, w
    return host, w


async def join_room(url, code, intent=JOIN, **kw):
    c = await connect(url)
    await c.send(hello(intent, code.encode(), **kw))
    return c, await recv(c)


def check(cond, what):
    if not cond:
        raise AssertionError(what)


def main(coro_fn):
    """Runs a test: argv[1] is sk-server. Prints one line per check group."""
    binary = sys.argv[1]
    server = Server(binary)
    try:
        asyncio.run(asyncio.wait_for(coro_fn(server), 300))
        check(server.alive(), "sk-server ended during the test")
        code = server.stop()
        check(code == 0, f"sk-server exit code on SIGTERM: {code}")
    finally:
        if server.proc.poll() is None:
            server.proc.kill()
    print("ok")
