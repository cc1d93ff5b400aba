# SPDX-License-Identifier: GPL-2.0-or-later
"""sk-server's rooms, through real WebSockets on loopback: two players relay both ways,
a watcher gets the log from START, the refusals each with their reason, a player
coming back within 10 s gets what it missed, and after 10 s its seat is given up.
Usage: test_server_rooms.py SK_SERVER"""
import asyncio
import re

from server_support import (BACK, GONE, HOST, JOIN, JOINED, LEFT, PONG, RESUME, WELCOME, bye, check, closed, connect,
                            hello, input_msg, join_room, main, open_room, ping, pong, recv, recv_until, start)


async def relay_and_watch(server):
    host, w = await open_room(server.url)
    code = w["code"]
    check(re.fullmatch(r"[A-Z]{6}", code), f"a server-picked code is six capitals: {code}")
    guest, gw = await join_room(server.url, code.lower())  # names are found without regard to case
    check(gw["type"] == "WELCOME" and gw["seat"] == 1 and gw["code"] == code and gw["token"] != 0, gw)
    check(await recv(host) == {"type": "PEER", "seat": 1, "state": JOINED}, "the host hears the guest join")
    # PING and PONG between the players only.
    await host.send(ping(0, 7))
    m = await recv(guest)
    check(m["type"] == "PING" and m["id"] == 7, m)
    await guest.send(pong(1, 7))
    m = await recv(host)
    check(m["type"] == "PONG" and m["seat"] == 1 and m["id"] == 7, m)
    # The match: both ways.
    await host.send(start())
    check((await recv(guest))["type"] == "START", "the guest gets START")
    await host.send(input_msg(0, 2, 39, [(25, ord("q"), 0)]))
    await guest.send(input_msg(1, 1, 39, [(30, 72, 1)]))
    m = await recv(guest)
    check(m["type"] == "INPUT" and m["seq"] == 2 and m["upto"] == 39, m)
    m = await recv(host)
    check(m["type"] == "INPUT" and m["seat"] == 1 and m["seq"] == 1, m)
    # A watcher: the room's log from START, then live.
    watcher, ww = await join_room(server.url, code)
    check(ww["seat"] == 2 and ww["token"] == 0, ww)
    got = [await recv(watcher) for _ in range(3)]
    check([(m["type"], m["seat"], m["seq"]) for m in got] == [("START", 0, 1), ("INPUT", 0, 2), ("INPUT", 1, 1)],
          f"the watcher's log from START: {got}")
    await guest.send(input_msg(1, 2, 60))
    m = await recv(watcher)
    check((m["type"], m["seat"], m["seq"], m["upto"]) == ("INPUT", 1, 2, 60), m)
    check((await recv(host))["seq"] == 2, "the host gets it too")
    # A watcher keeps alive with PING; the server answers.
    await watcher.send(ping(2, 99))
    m = await recv(watcher)
    check(m["type"] == "PONG" and m["seat"] == 2 and m["id"] == 99, m)
    # A watcher relays nothing.
    await watcher.send(input_msg(1, 3, 70))
    check(await closed(watcher) == 1008, "a watcher relaying is dropped")
    # A player's malformed message: dropped, and the other hears it left.
    await guest.send(input_msg(0, 3, 70))  # another's seat
    check(await closed(guest) == 1008, "a message with another's seat ends the guest")
    check(await recv(host) == {"type": "PEER", "seat": 1, "state": LEFT}, "the host hears the guest left")
    await host.send(bye(0, 3))
    await host.close()
    print("relay, watcher: ok")


async def refusals(server):
    host, w = await open_room(server.url, b"Named-Room")
    check(w["code"] == "Named-Room", w)
    cases = [
        ("another protocol", hello(JOIN, b"Named-Room", protocol=2), 1),
        ("other rules", hello(JOIN, b"Named-Room", rules=2), 2),
        ("an unknown room", hello(JOIN, b"NOSUCH"), 3),
        ("a name taken", hello(HOST, b"named-room"), 4),
        ("a name too short", hello(HOST, b"abc"), 5),
        ("a letter not allowed", hello(JOIN, b"Named_Room"), 5),
        ("not HELLO first", start(), 5),
        ("a wrong token", hello(RESUME, b"Named-Room", token=12345), 7),
    ]
    for what, first, reason in cases:
        c = await connect(server.url)
        await c.send(first)
        m = await recv(c)
        check(m["type"] == "REFUSED" and m["reason"] == reason and m["text"], f"{what}: {m}")
        check(await closed(c) in (1000, 1008), f"{what}: the server closes after REFUSED")
    await host.close()
    print("refusals: ok")


async def resume_and_give_up(server):
    host, w = await open_room(server.url)
    code = w["code"]
    guest, gw = await join_room(server.url, code)
    await recv(host)  # joined
    await host.send(start())
    await recv(guest)
    await guest.send(input_msg(1, 1, 19))
    await recv(host)
    # The guest's connection breaks; the host plays on and sends on.
    guest.transport.abort()
    check(await recv(host) == {"type": "PEER", "seat": 1, "state": LEFT}, "the host hears the guest left")
    for seq in (2, 3, 4):
        await host.send(input_msg(0, seq, 19 + 10 * seq))
    await asyncio.sleep(1)
    back, bw = await join_room(server.url, code, intent=RESUME, token=gw["token"], resume_seq=1)
    check(bw["type"] == "WELCOME" and bw["seat"] == 1 and bw["acked_seq"] == 1, f"resume: {bw}")
    missed = [await recv(back) for _ in range(3)]
    check([m["seq"] for m in missed] == [2, 3, 4], f"the missed messages again: {missed}")
    check(await recv(host) == {"type": "PEER", "seat": 1, "state": BACK}, "the host hears the guest back")
    await back.send(input_msg(1, 2, 50))
    check((await recv(host))["seq"] == 2, "the guest goes on from its acked seq")
    # Now away for good: after 10 s the seat is given up.
    back.transport.abort()
    check((await recv(host))["state"] == LEFT, "left again")
    m = await recv(host, timeout=14)
    check(m == {"type": "PEER", "seat": 1, "state": GONE}, f"gone after 10 s: {m}")
    late, lw = await join_room(server.url, code, intent=RESUME, token=gw["token"], resume_seq=4)
    check(lw["type"] == "REFUSED" and lw["reason"] == 7, f"no coming back after 10 s: {lw}")
    # The host alone keeps the room; once it leaves for good, the room ends.
    await host.send(bye(0, 5))
    await host.close()
    await asyncio.sleep(0.5)
    c, m = await join_room(server.url, code)
    check(m["type"] == "REFUSED" and m["reason"] == 3, f"the room ended with its last player: {m}")
    print("resume, give up: ok")


async def all_tests(server):
    await asyncio.gather(relay_and_watch(server), refusals(server), resume_and_give_up(server))


if __name__ == "__main__":
    main(all_tests)
