#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Network play's pace, key-to-effect delay and traffic on loopback: a host and a guest
of bench_sdl_net_pace, each in a window of its own Xvfb, through a real sk-server.

    bench/net_pace.py BUILD-DIR [--ticks N] [--speed 1..5] [--rtt MS --jitter MS --loss PCT]

With --rtt (as root): the server and each player in a network namespace of its own, each
player's link delayed, jittered and lossy by vde_switch and wirefilter
(tests/e2e/netns_link.py, shared with the end-to-end tests).

Prints each side's ticks a second in play (and the share of the ideal), its longest
wait between two ticks, the bytes a second it sent, and for each player's keys the
delay from typing to the game reading it, on the typing side and on the other."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "e2e"))
sys.path.insert(0, here)
import sklib  # noqa: E402
import netlib  # noqa: E402


def run(build, ticks, speed, link=None):
    """Both sides' output. With `link` (netns_link.Link), the server and each player in a
    network namespace of its own, each player's link delayed and lossy."""
    bench = os.path.join(build, "bench", "bench_sdl_net_pace")
    server = os.path.join(build, "sk-server")
    wrap = (lambda who, argv: link.command(who, argv)) if link else (lambda who, argv: argv)
    listen = (link.address("server") if link else "127.0.0.1") + ":0"
    srv = subprocess.Popen(wrap("server", [server, "--listen", listen]), stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    try:
        address = srv.stdout.readline().split()[-1]
        with sklib.Xvfb() as x1, sklib.Xvfb() as x2:
            env = dict(os.environ, SDL_AUDIODRIVER="dummy")
            common = ["--room", "bench-pace", "--ticks", str(ticks), "--speed", str(speed)]
            host = subprocess.Popen(wrap("host", [bench, "--host", address] + common),
                                    env=dict(env, DISPLAY=x1.display), stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
            time.sleep(1.0)  # the room open before the guest asks for it
            guest = subprocess.Popen(wrap("guest", [bench, "--join", address] + common),
                                     env=dict(env, DISPLAY=x2.display), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
            outs = []
            for p in (host, guest):
                out, _ = p.communicate(timeout=ticks * speed_tick_ms(speed) / 1000 * 2 + 120)
                outs.append(out)
        return outs
    finally:
        srv.terminate()
        srv.wait(timeout=10)


def speed_tick_ms(speed):
    return {1: 60, 2: 40, 3: 20, 4: 7, 5: 1}[speed]


def parse(out):
    summary, typed, read = "", [], []
    for line in out.splitlines():
        if line.startswith("side "):
            summary = line
        elif line.startswith("final "):
            summary += "\n  " + line
        elif line.startswith("typed "):
            _, v, us = line.split()
            typed.append((v, int(us)))
        elif line.startswith("read "):
            _, v, us = line.split()
            read.append((v, int(us)))
    return summary, typed, read


def delays(typed, read, within_us=2000000):
    """For each key typed, the first reading of the same byte after it (within 2 s), in
    ms. A key put in during a crash's tone is dropped by the next round's set-up and
    never read: it counts in none."""
    out = []
    used = set()
    for v, t in typed:
        for i, (rv, rt) in enumerate(read):
            if i not in used and rv == v and t <= rt <= t + within_us:
                out.append((rt - t) / 1000.0)
                used.add(i)
                break
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--ticks", type=int, default=20000)
    ap.add_argument("--speed", type=int, default=5)
    ap.add_argument("--rtt", type=float, default=0, help="player to player round trip in ms (netns, root)")
    ap.add_argument("--jitter", type=float, default=0, help="jitter of each link's delay in ms")
    ap.add_argument("--loss", type=float, default=0, help="loss in per cent on each link, each way")
    a = ap.parse_args()
    if a.rtt or a.loss:
        import netns_link
        # Player to player: four crossings of a player's link (there and back, each side).
        with netns_link.Link(a.rtt / 4, a.jitter, a.loss) as link:
            host_out, guest_out = run(a.build, a.ticks, a.speed, link)
    else:
        host_out, guest_out = run(a.build, a.ticks, a.speed)
    host, guest = parse(host_out), parse(guest_out)
    print(host[0])
    print(guest[0])
    finals = [s.split("\n  ", 1)[1] if "\n  " in s else "" for s in (host[0], guest[0])]
    print("both sides' final pages and scores: %s" % ("the same" if finals[0] and finals[0] == finals[1]
                                                      else "DIFFERENT"))
    for name, (typed, _unused) in (("host", (host[1], None)), ("guest", (guest[1], None))):
        own = host if name == "host" else guest
        other = guest if name == "host" else host
        here_ms, there_ms = delays(typed, own[2]), delays(typed, other[2])
        if not here_ms or not there_ms:
            print("%s's keys: none read" % name)
            continue
        print("%s's keys (%d): typed to read on its own side median %.1f ms (max %.1f), on the other side median "
              "%.1f ms (max %.1f)" % (name, len(typed), statistics.median(here_ms), max(here_ms),
                                      statistics.median(there_ms), max(there_ms)))


if __name__ == "__main__":
    main()
