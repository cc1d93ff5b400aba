# SPDX-License-Identifier: GPL-2.0-or-later
"""A stand-in for a server of another protocol version, for test_network_refusals.py:
Debian's python3-websockets on 127.0.0.1, a port of its own (its first line says which);
every client's first message is answered REFUSED, reason 1 (the protocol version), as
such a server answers a HELLO it cannot read, and the connection closed.
Run with Debian's /usr/bin/python3 (the one that has python3-websockets)."""
import asyncio
import struct
import sys

import websockets

REFUSED, PROTOCOL_REASON = 0x03, 1
TEXT = b"this server speaks protocol version 2"


async def answer(ws, *_):
    try:
        await asyncio.wait_for(ws.recv(), 10)
        await ws.send(struct.pack("<BBB", REFUSED, PROTOCOL_REASON, len(TEXT)) + TEXT)
    finally:
        await ws.close()


async def main():
    async with websockets.serve(answer, "127.0.0.1", 0) as server:
        print("listening on 127.0.0.1:%d" % server.sockets[0].getsockname()[1], flush=True)
        await asyncio.sleep(120)  # the test ends it sooner


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
