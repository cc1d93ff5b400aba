# SPDX-License-Identifier: GPL-2.0-or-later
"""Hostile clients against sk-server, all at once, while a good room plays on: random
bytes, endless header lines, a request that never ends, a frame that claims 2^62
bytes, a message over 1024 bytes, a text message, a flood, hundreds of idle
connections, paths outside /play, a player silent for 30 s. Each bad one is dropped;
the good room loses nothing and the server stays up, within its bounds.
Usage: test_server_hostile.py SK_SERVER"""
import asyncio
import os
import struct
import sys
import time

from server_support import (HOST, Server, check, closed, connect, hello, input_msg, join_room, open_room, ping,
                            recv, start)
import server_support

UPGRADE = (b"GET /play HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")


async def raw(server):
    return await asyncio.open_connection("127.0.0.1", server.port)


async def ends_within(reader, timeout):
    start_t = time.monotonic()
    try:
        while True:
            data = await asyncio.wait_for(reader.read(65536), timeout)
            if not data:
                return time.monotonic() - start_t
    except ConnectionError:
        return time.monotonic() - start_t
    except asyncio.TimeoutError:
        return None


async def upgraded(server):
    r, w = await raw(server)
    w.write(UPGRADE)
    head = await asyncio.wait_for(r.readuntil(b"\r\n\r\n"), 5)
    check(head.startswith(b"HTTP/1.1 101"), f"upgrade: {head[:40]!r}")
    return r, w


def frame(opcode, payload, claimed=None):
    """A masked client frame; `claimed` puts another length in its header."""
    n = len(payload) if claimed is None else claimed
    mask = os.urandom(4)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, 0x80 | n)
    elif n < 1 << 16:
        head = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, n)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


async def good_room(server, stop, tally):
    """Two players trading INPUTs every 20 ms until `stop`, each checking every seq arrives in order."""
    host, w = await open_room(server.url)
    guest, _ = await join_room(server.url, w["code"])
    await recv(host)
    await host.send(start())
    check((await recv(guest))["type"] == "START", "START")

    async def player(me, ws, other_first_seq):
        seq = 2 if me == 0 else 1
        expect = other_first_seq
        upto = 19

        async def reader():
            nonlocal expect
            while True:
                m = await recv(ws, timeout=5)
                check(m["type"] == "INPUT" and m["seq"] == expect, f"player {me} got {m}, expected seq {expect}")
                expect += 1
                tally[me] += 1

        task = asyncio.create_task(reader())
        while not stop.is_set():
            upto += 20
            await ws.send(input_msg(me, seq, upto))
            seq += 1
            await asyncio.sleep(0.02)
        await asyncio.sleep(0.5)
        task.cancel()
        return seq

    await asyncio.gather(player(0, host, 1), player(1, guest, 2))
    await host.close()
    await guest.close()


async def hostile(server):
    results = {}

    async def random_bytes():
        r, w = await raw(server)
        w.write(os.urandom(4096))
        results["random bytes"] = await ends_within(r, 12)

    async def endless_headers():
        r, w = await raw(server)
        w.write(b"GET /play HTTP/1.1\r\nHost: x\r\n")
        sent = 0
        try:
            while sent < 1 << 20:
                w.write(b"X-Line: " + b"a" * 100 + b"\r\n")
                await w.drain()
                sent += 110
        except ConnectionError:
            pass
        results["endless header lines"] = await ends_within(r, 12)
        results["endless header lines: bytes taken"] = sent

    async def never_ending_request():
        r, w = await raw(server)
        w.write(b"GET /play HTTP/1.1\r\nHost: x\r\n")
        results["a request that never ends"] = await ends_within(r, 15)

    async def huge_frame():
        r, w = await upgraded(server)
        w.write(frame(0x2, b"\x01" * 64, claimed=1 << 62))
        results["a frame claiming 2^62 bytes"] = await ends_within(r, 10)

    async def oversized():
        ws = await connect(server.url)
        await ws.send(b"\x11" * 2000)
        results["a message of 2000 bytes"] = await closed(ws, 10)

    async def text_message():
        ws = await connect(server.url)
        await ws.send(hello(HOST).decode("latin-1"))
        results["a text message"] = await closed(ws, 10)

    async def flood():
        host, _ = await open_room(server.url)
        try:
            for i in range(2000):
                await host.send(ping(0, i))
        except Exception:
            pass
        results["a flood of 2000 PINGs"] = await closed(host, 10)

    async def malformed_in_room():
        host, _ = await open_room(server.url)
        await host.send(b"\x11\x00\x01\x00\x00\x00")  # INPUT cut short
        results["an INPUT cut short"] = await closed(host, 10)

    async def silent_player():
        host, _ = await open_room(server.url)
        t0 = time.monotonic()
        code = await closed(host, 40)
        results["a player silent for 30 s"] = (code, round(time.monotonic() - t0))

    async def no_hello():
        ws = await connect(server.url)
        results["a WebSocket that never says HELLO"] = await closed(ws, 15)

    async def idle_connections():
        conns = [await raw(server) for _ in range(300)]
        times = await asyncio.gather(*(ends_within(r, 15) for r, _ in conns))
        results["300 idle connections: all ended"] = all(t is not None for t in times)

    async def paths_outside():
        statuses = []
        for target in (b"/", b"/index.html", b"/../../etc/passwd", b"/play/../etc/passwd", b"/%2e%2e/x", b"/playx"):
            r, w = await raw(server)
            w.write(b"GET " + target + b" HTTP/1.1\r\nHost: x\r\n\r\n")
            statuses.append((await asyncio.wait_for(r.readline(), 5)).split()[1])
        # An upgrade to another path is no WebSocket either.
        r, w = await raw(server)
        w.write(UPGRADE.replace(b"/play", b"/other"))
        statuses.append((await asyncio.wait_for(r.readline(), 5)).split()[1])
        # A plain GET of /play is no WebSocket.
        r, w = await raw(server)
        w.write(b"GET /play HTTP/1.1\r\nHost: x\r\n\r\n")
        statuses.append((await asyncio.wait_for(r.readline(), 5)).split()[1])
        results["paths outside"] = statuses

    await asyncio.gather(random_bytes(), endless_headers(), never_ending_request(), huge_frame(), oversized(),
                         text_message(), flood(), malformed_in_room(), silent_player(), no_hello(),
                         idle_connections(), paths_outside())
    return results


async def capped_connections(binary):
    """A server of 50 connections at most holds no more, and serves again once idle ones end."""
    capped = Server(binary, "--max-connections", "50")
    try:
        conns = [await raw(capped) for _ in range(200)]
        await asyncio.sleep(0.5)
        fds = len(os.listdir(f"/proc/{capped.proc.pid}/fd"))
        check(fds <= 50 + 16, f"a server of 50 connections holds {fds} descriptors")
        ended = await asyncio.gather(*(ends_within(r, 15) for r, _ in conns))
        check(all(t is not None for t in ended), "every idle connection ended")
        host, w = await open_room(capped.url)
        check(w["type"] == "WELCOME", "serves again")
        await host.close()
        check(capped.stop() == 0, "exit 0")
    finally:
        if capped.proc.poll() is None:
            capped.proc.kill()
    print(f"capped connections: {fds} descriptors for 200 connections: ok")


async def per_address_cap(binary):
    """--max-per-address 20: one address's 21st connection ends at once, another address is served."""
    capped = Server(binary, "--max-per-address", "20")
    try:
        conns = [await raw(capped) for _ in range(60)]
        quick = await asyncio.gather(*(ends_within(r, 1.5) for r, _ in conns))
        ended = sum(t is not None for t in quick)
        check(ended == 40, f"of 60 idle connections from one address, {ended} ended at once, not 40")
        other = await asyncio.wait_for(
            server_support.websockets.connect(capped.url, ping_interval=None, local_addr=("127.0.0.2", 0)), 5)
        await other.send(hello(HOST))
        m = await recv(other)
        check(m["type"] == "WELCOME", f"another address is served meanwhile: {m}")
        await other.close()
        check(capped.stop() == 0, "exit 0")
    finally:
        if capped.proc.poll() is None:
            capped.proc.kill()
    print("per-address cap: 40 of 60 ended at once, another address served: ok")


async def all_tests(server):
    stop = asyncio.Event()
    tally = [0, 0]
    rss_before = server.rss_kb()
    room = asyncio.create_task(good_room(server, stop, tally))
    await asyncio.sleep(0.5)
    results = await hostile(server)
    stop.set()
    await room
    for what, value in results.items():
        print(f"{what}: {value}")
    for what in ("random bytes", "endless header lines", "a frame claiming 2^62 bytes"):
        check(results[what] is not None and results[what] < 11, f"{what}: not ended at once ({results[what]})")
    check(results["a request that never ends"] is not None and 9 <= results["a request that never ends"] < 14,
          "a request that never ends: ended after its 10 s")
    check(results["endless header lines: bytes taken"] < 1 << 20, "endless header lines were cut off")
    check(results["a message of 2000 bytes"] == 1009, "a message over 1024 bytes: close 1009")
    for what in ("a text message", "a flood of 2000 PINGs", "an INPUT cut short", "a WebSocket that never says HELLO"):
        check(results[what] == 1008, f"{what}: close 1008, not {results[what]}")
    code, after = results["a player silent for 30 s"]
    check(code == 1008 and 30 <= after <= 33, f"a player silent for 30 s: {code} after {after} s")
    check(results["300 idle connections: all ended"], "idle connections end")
    check(all(s == b"404" for s in results["paths outside"]), f"paths outside: {results['paths outside']}")
    # The good room played all along: some 50 messages a second each way.
    check(min(tally) > 30 * 40, f"the good room relayed {tally} messages")
    print(f"good room: {tally} messages relayed; server memory {rss_before} -> {server.rss_kb()} kB")
    check(server.rss_kb() < rss_before + 64 * 1024, "memory stays bounded")
    await capped_connections(sys.argv[1])
    await per_address_cap(sys.argv[1])


if __name__ == "__main__":
    server_support.main(all_tests)
