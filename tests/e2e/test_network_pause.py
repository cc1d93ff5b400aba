#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Pause in a network game: the Pause key on either side stops both games in a match
(both pages stand still), and a key on the other side ends it for both (both go on).

Usage: test_network_pause.py PATH-TO-SK (sk-server is looked for beside it).
Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import netlib  # noqa: E402
from test_network_faults import arena_drawn, menu_stripes, trail_length  # noqa: E402


def raw(shot):
    return shot.image.data[shot.image.offset:]


def standing(sk, win, seconds=0.6):
    a = sk.screenshot(win)
    time.sleep(seconds)
    return raw(a) == raw(sk.screenshot(win))


def main(sk_path):
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")
    with netlib.Server(server_path) as server, sklib.Xvfb() as x, sklib.Xvfb() as y, \
            sklib.Sk(sk_path, x.display, tmux=True, args=["--host", server.address, "--room", "pause-both"]) as h, \
            netlib.after_room_opened(h), \
            sklib.Sk(sk_path, y.display, tmux=True, args=["--join", server.address, "--room", "pause-both"]) as g:
        hw = h.window(timeout=20, title="^STEZKOVKA\\+ - room pause-both")
        gw = g.window(timeout=20, title="^STEZKOVKA\\+ - room pause-both")

        def a_match_runs():
            for sk, win in ((h, hw), (g, gw)):
                sk.wait_for_screen(win, menu_stripes, timeout=20, what="the menu")
            for _ in range(3):  # the slowest speed: 3 -> 4 -> 5 -> 1
                netlib.xtest_keys(x.display, hw, "4")
                time.sleep(0.3)
            netlib.xtest_keys(y.display, gw, "space")
            for sk, win in ((h, hw), (g, gw)):
                sk.wait_for_screen(win, lambda s: arena_drawn(s) and trail_length(s) > 4, timeout=15,
                                   what="the match")
            if standing(h, hw) or standing(g, gw):
                raise sklib.TestFailure("a page stands still in the match before any pause")

        def the_hosts_pause_stops_both_and_the_guests_key_ends_it():
            netlib.xtest_keys(x.display, hw, "Pause")
            time.sleep(0.5)
            if not standing(h, hw, 1.0):
                raise sklib.TestFailure("the host's page goes on after its Pause")
            if not standing(g, gw, 1.0):
                raise sklib.TestFailure("the guest's page goes on after the host's Pause")
            # (The other side stops where it next needs this side's promise: up to the
            # input delay further on, so the two paused pages may be a tick apart.)
            netlib.xtest_keys(y.display, gw, "space")  # swallowed: the pause ends on both
            time.sleep(0.5)
            if standing(h, hw) or standing(g, gw):
                raise sklib.TestFailure("a page still stands after the guest's key")

        results.check("a match runs on both", a_match_runs)
        results.check("the host's Pause stops both; a key of the guest goes on on both",
                      the_hosts_pause_stops_both_and_the_guests_key_ends_it)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
