#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Network play across a network that fails for real: the server and the two players in
network namespaces of their own, each player's link through vde_switch and wirefilter,
the guest cut off with nftables mid-match. A partition of some 3 s that heals: both
games stand, then go on where they stood and finish the match with equal screens and
equal recordings. A cut that resets the guest's connection: it comes back with its
room's token and the match goes on. A partition longer than 10 s: each side plays on
alone.

Root only, with vde_switch, wirefilter and nft (tools/deps.sh test); elsewhere the test
says why and is skipped (exit 77).

Usage: test_network_partition.py PATH-TO-SK (sk-server is looked for beside it).
Exit status 0 when every check passed."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import netlib  # noqa: E402
import netns_link  # noqa: E402
from test_network_play import (GREEN, BLUE, MOST_ROUNDS, Player, menu_stripes, trail,  # noqa: E402
                               winner_shown)
from test_network_watch import play_round  # noqa: E402

SKIPPED = 77
ROOM = "e2e-cut-off"
# Each player's link: 5 ms +- 1 ms each way, so some 20 ms player to player, and a
# packet in 400 lost each way (TCP sends it again: later, never out of order).
LINK_MS, JITTER_MS, LOSS_PERCENT = 5, 1, 0.25
PARTITION_S = 3.0
RESET_S = 1.5
LONG_PARTITION_S = 13.0


class Net:
    """The server in its namespace; players started in theirs."""

    def __init__(self, link, server_path):
        self.link = link
        self.proc = subprocess.Popen(link.command("server", [server_path, "--listen", link.address("server") + ":0"]),
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline().strip()
        if not line.startswith("listening on "):
            self.stop()
            raise sklib.TestFailure("sk-server said %r" % line)
        self.address = line.split()[-1]

    def player(self, sk_path, display, who, args):
        line = " ".join(sklib._sh_quote(a) for a in self.link.command(who, [])) + ' "{sk}"' + \
            "".join(" " + sklib._sh_quote(a) for a in args)
        return sklib.Sk(sk_path, display, tmux=True, command=line)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=5)


def open_both(host, guest):
    host.win = host.sk.window(timeout=30, title="^STEZKOVKA\\+ - room " + ROOM)
    guest.win = guest.sk.window(timeout=30, title="^STEZKOVKA\\+ - room " + ROOM)
    for p in (host, guest):
        p.sk.wait_for_screen(p.win, menu_stripes, timeout=20, what="the menu")
    guest.key("space")


def title(p):
    return netlib.window_title(p.display, p.win)


def both_go_on(host, guest):
    """Both pages change within a few seconds: the games run."""
    for p, name in ((host, "host"), (guest, "guest")):
        first = p.shot()
        sklib.wait_until(lambda: p.shot().game_pixels() != first.game_pixels(), 10, interval=0.2,
                         what="the %s's page going on" % name)


def main(sk_path):
    why = netns_link.missing()
    if why:
        print("skipped: " + why)
        return SKIPPED
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")
    work = tempfile.mkdtemp(prefix="sk-cut-")
    recs = {n: os.path.join(work, n + ".skr") for n in ("host", "guest")}

    with netns_link.Link(LINK_MS, JITTER_MS, LOSS_PERCENT, prefix="skt", subnet="10.231.9.") as link:
        net = Net(link, server_path)
        try:
            with sklib.Xvfb() as x1, sklib.Xvfb() as x2, \
                    net.player(sk_path, x1.display, "host",
                               ["--host", net.address, "--room", ROOM, "--record", recs["host"]]) as h, \
                    netlib.after_room_opened(h), \
                    net.player(sk_path, x2.display, "guest",
                               ["--join", net.address, "--room", ROOM, "--record", recs["guest"]]) as g:
                host, guest = Player(h, x1.display), Player(g, x2.display)
                state = {"score": {GREEN: 0, BLUE: 0}, "round": 0, "compared": 0}

                def a_round():
                    state["round"] += 1
                    scorer, compared = play_round(host, guest, state["round"])
                    state["score"][scorer] += 1
                    state["compared"] += 1 if compared else 0

                def a_partition_that_heals():
                    open_both(host, guest)
                    a_round()  # play happened before the cut: trails, turns, a point
                    host.sk.wait_for_screen(host.win, lambda s: trail(s, GREEN) and trail(s, BLUE), timeout=15,
                                            what="the next round")
                    link.partition("guest")
                    began = time.monotonic()
                    netlib.wait_for_title(x1.display, host.win, lambda t: "waiting for the other player" in t,
                                          timeout=PARTITION_S, what="the host waiting")
                    stood = host.shot()
                    time.sleep(max(0.0, began + PARTITION_S - time.monotonic()))
                    if host.shot().game_pixels() != stood.game_pixels():
                        raise sklib.TestFailure("the host's game went on while the guest was cut off")
                    link.heal("guest")
                    netlib.wait_for_title(x1.display, host.win, lambda t: "waiting" not in t, timeout=15,
                                          what="the host going on after the heal")
                    if "alone" in title(host) or "alone" in title(guest):
                        raise sklib.TestFailure("a side plays alone after a 3 s partition: %r %r" %
                                                (title(host), title(guest)))

                def a_reset_connection_comes_back():
                    a_round()
                    host.sk.wait_for_screen(host.win, lambda s: trail(s, GREEN) and trail(s, BLUE), timeout=15,
                                            what="the next round")
                    link.partition("guest", "reset")
                    sklib.wait_until(lambda: "trying again" in g.terminal(), 10, interval=0.1,
                                     what="the guest's connection cut")
                    time.sleep(RESET_S)
                    link.heal("guest")
                    sklib.wait_until(lambda: "connected to the server again" in g.terminal(), 10, interval=0.1,
                                     what="the guest back in its room")

                def the_match_ends_alike():
                    # Rounds went on while the network was cut (with nobody steering, a
                    # crash may have scored): the winner's screen, not a count, ends it.
                    def next_round_or_winner(s):
                        # A round that runs (the fifth point's stands on its first tick).
                        return (len(trail(s, GREEN)) >= 5 and len(trail(s, BLUE)) >= 5) or winner_shown(s)

                    while state["round"] < MOST_ROUNDS + 2:
                        shot = host.sk.wait_for_screen(host.win, next_round_or_winner, timeout=20,
                                                       what="a round or the winner")
                        if winner_shown(shot):
                            time.sleep(0.5)  # not a moment between two rounds: it stands
                            again = host.shot()
                            if winner_shown(again) and again.game_pixels() == shot.game_pixels():
                                break
                            continue
                        a_round()
                    if state["compared"] < 2:
                        raise sklib.TestFailure("only %d crashes were compared standing still" % state["compared"])
                    print("    %d crashes compared standing still, points seen %s" % (state["compared"], state["score"]))
                    for p in (host, guest):
                        p.sk.wait_for_screen(p.win, winner_shown, timeout=15, what="the winner's screen")
                    host.key("Return")
                    for p in (host, guest):
                        p.sk.wait_for_screen(p.win, menu_stripes, timeout=10, what="the menu again")
                    guest.key("Escape")
                    time.sleep(0.5)
                    host.key("a")
                    for p in (h, g):
                        p.wait(timeout=20)
                    if (h.returncode, g.returncode) != (0, 0):
                        raise sklib.TestFailure("exit codes %s and %s" % (h.returncode, g.returncode))
                    a, b = open(recs["host"], "rb").read(), open(recs["guest"], "rb").read()
                    if len(a) < 200 or a != b:
                        raise sklib.TestFailure("the recordings differ (%d and %d bytes)" % (len(a), len(b)))

                for name, fn in (("a 3 s partition: both stand, then go on where they stood", a_partition_that_heals),
                                 ("a connection reset: the guest comes back to its seat", a_reset_connection_comes_back),
                                 ("the match ends alike: equal screens at every crash, equal recordings",
                                  the_match_ends_alike)):
                    if not results.failed:
                        results.check(name, fn)
                if results.failed:
                    for p, name in ((host, "host"), (guest, "guest")):
                        if p.win:
                            print("%s's title: %s" % (name, title(p)), file=sys.stderr)
                    print("host's terminal:\n" + h.terminal(), file=sys.stderr)
                    print("guest's terminal:\n" + g.terminal(), file=sys.stderr)

            def a_long_partition_leaves_each_side_alone():
                with sklib.Xvfb() as x1, sklib.Xvfb() as x2, \
                        net.player(sk_path, x1.display, "host", ["--host", net.address, "--room", ROOM + "-2"]) as h, \
                        netlib.after_room_opened(h), \
                        net.player(sk_path, x2.display, "guest", ["--join", net.address, "--room", ROOM + "-2"]) as g:
                    host, guest = Player(h, x1.display), Player(g, x2.display)
                    host.win = h.window(timeout=30, title="^STEZKOVKA\\+ - room " + ROOM + "-2")
                    guest.win = g.window(timeout=30, title="^STEZKOVKA\\+ - room " + ROOM + "-2")
                    for p in (host, guest):
                        p.sk.wait_for_screen(p.win, menu_stripes, timeout=20, what="the menu")
                    host.key("3")  # a menu key: the game stands on the menu, and both must take it
                    link.partition("guest")
                    began = time.monotonic()
                    try:
                        for p, name in ((host, "host"), (guest, "guest")):
                            netlib.wait_for_title(p.display, p.win, lambda t: "alone" in t,
                                                  timeout=LONG_PARTITION_S + 15 - (time.monotonic() - began),
                                                  what="the %s playing on alone" % name)
                        took = time.monotonic() - began
                        print("    both alone %.1f s after the cut" % took)
                        # Each side plays on: a match of its own, from either keyboard.
                        for p in (host, guest):
                            p.key("space")
                        both_go_on(host, guest)
                    finally:
                        link.heal("guest")

            def a_named_by_the_server_host_comes_back():
                # The room's code is the server's: the host must name it when it comes back.
                with sklib.Xvfb() as x1, sklib.Xvfb() as x2, \
                        net.player(sk_path, x1.display, "host", ["--host", net.address]) as h, \
                        netlib.after_room_opened(h):
                    found = re.search(r"room ([A-Z]{6}) on ", h.terminal())
                    if not found:
                        raise sklib.TestFailure("no room code in the host's terminal: %r" % h.terminal())
                    code = found.group(1)
                    with net.player(sk_path, x2.display, "guest", ["--join", net.address, "--room", code]) as g:
                        host, guest = Player(h, x1.display), Player(g, x2.display)
                        host.win = h.window(timeout=30, title="^STEZKOVKA\\+ - room " + code)
                        guest.win = g.window(timeout=30, title="^STEZKOVKA\\+ - room " + code)
                        for p in (host, guest):
                            p.sk.wait_for_screen(p.win, menu_stripes, timeout=20, what="the menu")
                        guest.key("space")
                        both_go_on(host, guest)
                        link.partition("host", "reset")
                        try:
                            sklib.wait_until(lambda: "trying again" in h.terminal(), 10, interval=0.1,
                                             what="the host's connection cut")
                            time.sleep(RESET_S)
                        finally:
                            link.heal("host")
                        sklib.wait_until(lambda: "connected to the server again" in h.terminal(), 10, interval=0.1,
                                         what="the host back in its room %s" % code)
                        if "alone" in title(host) or "alone" in title(guest):
                            raise sklib.TestFailure("a side plays alone after the host came back: %r %r" %
                                                    (title(host), title(guest)))
                        both_go_on(host, guest)

            if not results.failed:
                results.check("a partition over 10 s: each side plays on alone", a_long_partition_leaves_each_side_alone)
            if not results.failed:
                results.check("a connection reset of a host whose room the server named: it comes back",
                              a_named_by_the_server_host_comes_back)
        finally:
            net.stop()
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
