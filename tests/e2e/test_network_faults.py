#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Faults in the middle of a network game's match, for real on loopback: the guest's
program killed (the host waits, says so in its title, and after 10 s plays on alone),
and the server killed (both wait for it, then play on alone). In each case the game
that remains is seen to go on: its trails grow after it said it plays alone.

Usage: test_network_faults.py PATH-TO-SK (sk-server is looked for beside it).
Exit status 0 when every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import netlib  # noqa: E402

LEFT, TOP, RIGHT, BOTTOM = 96, 100, 534, 280
GREEN, BLUE, WHITE = 2, 3, 15
GOING_AWAY_S = 10


def menu_stripes(shot):
    return {9, 15} & set(shot.game_row(48))


def arena_drawn(shot):
    return shot.game_pixel(LEFT + 20, TOP) == WHITE and shot.game_pixel(LEFT, TOP + 20) == WHITE


def trail_length(shot):
    n = 0
    for y in range(TOP + 2, BOTTOM - 1, 1):
        n += sum(1 for c in shot.game_row(y, LEFT + 2, RIGHT - 2) if c in (GREEN, BLUE))
    return n


def start_match(host_sk, host_win, guest_sk, guest_win, display):
    for sk, win in ((host_sk, host_win), (guest_sk, guest_win)):
        sk.wait_for_screen(win, menu_stripes, timeout=20, what="the menu")
    # The slowest speed, so a round lasts while the fault is looked at: 3 -> 4 -> 5 -> 1.
    for _ in range(3):
        netlib.xtest_keys(display, host_win, "4")
        time.sleep(0.3)
    netlib.xtest_keys(display, host_win, "space")
    for sk, win in ((host_sk, host_win), (guest_sk, guest_win)):
        sk.wait_for_screen(win, lambda s: arena_drawn(s) and trail_length(s) > 4, timeout=15, what="the match")


def go_on_alone(sides):
    """Each of `sides` (sk, window, display, name): its title says "waiting" soon,
    "alone" after the going-away time, and its page changes after that: it plays on."""
    fault = time.monotonic()
    for sk, win, display, what in sides:
        netlib.wait_for_title(display, win, lambda t: "waiting" in t, timeout=5, what="%s waiting" % what)
    for sk, win, display, what in sides:
        netlib.wait_for_title(display, win, lambda t: "alone" in t, timeout=GOING_AWAY_S + 10,
                              what="%s playing alone" % what)
        after = time.monotonic() - fault
        if after < GOING_AWAY_S - 2:
            raise sklib.TestFailure("%s gave up waiting after %.1f s" % (what, after))
    for sk, win, display, what in sides:
        before = sk.screenshot(win)
        time.sleep(1.0)
        now = sk.screenshot(win)
        if before.image.data[before.image.offset:] == now.image.data[now.image.offset:]:
            raise sklib.TestFailure("%s's page stands still after it said it plays alone" % what)
        if not sk.running():
            raise sklib.TestFailure("%s ended" % what)


def main(sk_path):
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")

    def the_guest_killed_mid_match():
        with netlib.Server(server_path) as server, sklib.Xvfb() as x, sklib.Xvfb() as y, \
                sklib.Sk(sk_path, x.display, tmux=True, args=["--host", server.address, "--room", "fault-peer"]) as h, \
                netlib.after_room_opened(h), \
                sklib.Sk(sk_path, y.display, tmux=True, args=["--join", server.address, "--room", "fault-peer"]) as g:
            hw = h.window(timeout=20, title="^STEZKOVKA\\+ - room fault-peer.*green")
            gw = g.window(timeout=20, title="^STEZKOVKA\\+ - room fault-peer.*blue")
            start_match(h, hw, g, gw, x.display)
            g.signal(signal.SIGKILL)
            go_on_alone([(h, hw, x.display, "the host")])

    def the_server_killed_mid_match():
        with netlib.Server(server_path) as server, sklib.Xvfb() as x, sklib.Xvfb() as y, \
                sklib.Sk(sk_path, x.display, tmux=True, args=["--host", server.address, "--room", "fault-srv"]) as h, \
                netlib.after_room_opened(h), \
                sklib.Sk(sk_path, y.display, tmux=True, args=["--join", server.address, "--room", "fault-srv"]) as g:
            hw = h.window(timeout=20, title="^STEZKOVKA\\+ - room fault-srv.*green")
            gw = g.window(timeout=20, title="^STEZKOVKA\\+ - room fault-srv.*blue")
            start_match(h, hw, g, gw, x.display)
            server.kill()
            go_on_alone([(h, hw, x.display, "the host"), (g, gw, y.display, "the guest")])

    results.check_all([("the guest's program killed in a match: the host plays on alone", the_guest_killed_mid_match),
                       ("the server killed in a match: both play on alone", the_server_killed_mid_match)], workers=2)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
