#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A third program joins a full room late, after a point was scored, and watches: it
plays the room's log from the match's start with no waits, then follows at pace. Two
real players on two X displays through the real sk-server on loopback, the watcher on a
third: its keys do nothing to the game, its screen reads back equal to the players' at
every later crash, it ends by itself with the match, and its recording equals theirs.
A second watcher's Escape ends that watcher only.

Usage: test_network_watch.py PATH-TO-SK (sk-server is looked for beside it).
Exit status 0 when every check passed."""

import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import netlib  # noqa: E402
from test_network_play import (GREEN, BLUE, MOST_ROUNDS, WINNING_SCORE, Player, arena_drawn,  # noqa: E402
                               crashed_colour, menu_stripes, message_shown, same, trail, turned,
                               turned_or_crashed, unchanged)

ROOM = "e2e-watch"


def shots(players):
    """Every screen read at the same moment (each on a thread of its own)."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(players)) as pool:
        return [f.result() for f in [pool.submit(p.shot) for p in players]]


def still_arenas(players, watchers=(), seen=None):
    """The players' arenas standing still after a crash (the crash tone's 400 ms): two
    readings in a row alike on each screen. None when a crash message came first. The
    watchers' windows are read alongside, their frames kept in `seen`."""
    previous = None
    differing = None
    end = time.monotonic() + 15
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(players) + len(watchers)) as pool:
        while time.monotonic() < end:
            raws = [pool.submit(raw_window, w) for w in watchers]
            now = [f.result() for f in [pool.submit(p.shot) for p in players]]
            for w, f in zip(watchers, raws):
                seen.setdefault(w, []).append(f.result())
            if any(message_shown(s) for s in now):
                if differing is not None:
                    for i, shot in enumerate(differing):
                        shot.save_ppm(os.path.join(tempfile.gettempdir(), "sk-watch-player%d.ppm" % i))
                    raise sklib.TestFailure("the players' screens stood still apart until the crash message")
                return None
            if previous is not None and all(unchanged(a, b) for a, b in zip(now, previous)) and \
                    all(arena_drawn(s) for s in now):
                if all(same(now[0], s) for s in now[1:]):
                    return now
                if not all(one_tick_apart(now[0], s) for s in now[1:]):
                    differing = now
                # One side a tick behind, held up a moment by the other's promise: read again.
            previous = now
    raise sklib.TestFailure("no crash seen on every screen")


def one_tick_apart(a, b):
    """Two arenas alike but for the heads of one tick: at most two pixels, each of a
    trail's colour on one and black on the other, all on the same side."""
    pa, pb = a.game_pixels(), b.game_pixels()
    apart = [(ra[x], rb[x]) for ra, rb in zip(pa, pb) for x in range(len(ra)) if ra[x] != rb[x]]
    if not apart or len(apart) > 2:
        return not apart
    return all(x == 0 and y in (GREEN, BLUE) for x, y in apart) or all(y == 0 and x in (GREEN, BLUE) for x, y in apart)


def raw_window(player):
    """The window's bytes as xwd reads them, without the header (which holds its name)."""
    env = dict(os.environ)
    env["DISPLAY"] = player.display
    r = subprocess.run(["xwd", "-id", str(player.win), "-silent"], env=env, capture_output=True, timeout=10)
    if r.returncode != 0:
        return b""
    image = sklib.XwdImage(r.stdout)
    return image.data[image.offset:]


def shows_soon(player, shot, seconds, seen=()):
    """Whether the player's window showed exactly `shot` (a window of the same size)
    among the frames `seen` already, or does within `seconds`, read as fast as xwd can."""
    want = shot.image.data[shot.image.offset:]
    if want in seen:
        return True
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if raw_window(player) == want:
            return True
    return False


def settled_message(p):
    """The crash message once it stands whole (it may still be coming on a screen that
    follows a little behind)."""
    shot = p.sk.wait_for_screen(p.win, message_shown, timeout=10, what="the crash message")
    for _ in range(10):
        time.sleep(0.1)
        again = p.shot()
        if not message_shown(again) or unchanged(again, shot):
            return shot
        shot = again
    return shot


def play_round(host, guest, number, watchers=(), watcher_keys=None):
    """One round: the host turns green up, the guest blue; the crash compared on the
    players' screens and the watchers'. The colour that scored, and whether the crash was
    compared standing still with both players turned."""
    for p in (host, guest):
        p.sk.wait_for_screen(p.win, lambda s: trail(s, GREEN) and trail(s, BLUE), timeout=15,
                             what="round %d's trails" % number)
    if watcher_keys:
        watcher_keys()
    host.key("Up")
    for p in (host, guest):
        p.sk.wait_for_screen(p.win, turned_or_crashed(GREEN), timeout=10, what="green turning")
    guest.key("q")
    for p in (host, guest):
        p.sk.wait_for_screen(p.win, turned_or_crashed(BLUE), timeout=10, what="blue turning")
    everyone = [host, guest] + list(watchers)
    seen = {}
    still = still_arenas([host, guest], watchers, seen)
    compared = False
    if still is not None:
        # A watcher follows a little behind the players: its window stands on the very
        # same crash a moment later.
        for w in watchers:
            if not shows_soon(w, still[0], 2, seen.get(w, ())):
                still[0].save_ppm(os.path.join(tempfile.gettempdir(), "sk-watch-host.ppm"))
                w.shot().save_ppm(os.path.join(tempfile.gettempdir(), "sk-watch-watcher.ppm"))
                raise sklib.TestFailure("the watcher's window did not show crash %d as the players saw it" % number)
        compared = turned(trail(still[0], GREEN)) and turned(trail(still[0], BLUE))
    # Each screen read at once: one after another, a loaded machine's slow readings could
    # outlast the message on the last screen.
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(everyone)) as pool:
        m = list(pool.map(settled_message, everyone))
    if not all(same(m[0], x) for x in m[1:]) or len({crashed_colour(x) for x in m}) != 1:
        for i, shot in enumerate(m):
            shot.save_ppm(os.path.join(tempfile.gettempdir(), "sk-net-message%d.ppm" % i))
        raise sklib.TestFailure("the crash messages differ at crash %d" % number)
    return (BLUE if crashed_colour(m[0]) == GREEN else GREEN), compared


def main(sk_path):
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")
    work = tempfile.mkdtemp(prefix="sk-watch-")
    recs = {n: os.path.join(work, n + ".skr") for n in ("host", "guest", "watcher")}
    with netlib.Server(server_path) as server, sklib.Xvfb() as x1, sklib.Xvfb() as x2, sklib.Xvfb() as x3, \
            sklib.Sk(sk_path, x1.display, tmux=True,
                     args=["--host", server.address, "--room", ROOM, "--record", recs["host"]]) as h, \
            netlib.after_room_opened(h), \
            sklib.Sk(sk_path, x2.display, tmux=True,
                     args=["--join", server.address, "--room", ROOM, "--record", recs["guest"]]) as g:
        host, guest = Player(h, x1.display), Player(g, x2.display)
        state = {"score": {GREEN: 0, BLUE: 0}, "round": 0, "compared": 0}

        def record(scorer, compared):
            state["score"][scorer] += 1
            state["compared"] += 1 if compared else 0

        def a_point_is_scored_before_anyone_watches():
            host.win = h.window(timeout=20, title="^STEZKOVKA\\+ - room " + ROOM)
            guest.win = g.window(timeout=20, title="^STEZKOVKA\\+ - room " + ROOM)
            for p in (host, guest):
                p.sk.wait_for_screen(p.win, menu_stripes, timeout=20, what="the menu")
            guest.key("space")
            state["round"] += 1
            record(*play_round(host, guest, state["round"]))

        def the_watcher_catches_up_and_follows(w):
            w.win = w.sk.window(timeout=20, title="^STEZKOVKA\\+ - room " + ROOM + ", watching")
            sklib.wait_until(lambda: "caught up" in w.sk.terminal(), 20, interval=0.05, what="the watcher caught up")
            text = w.sk.terminal()
            if "watching the match from its start" not in text:
                raise sklib.TestFailure("the watcher's terminal says: %r" % text)
            netlib.wait_for_title(w.display, w.win, lambda t: t.endswith(", watching"), timeout=10,
                                  what="the watcher's title without catching up")
            if w.sk.terminal().count("caught up") != 1:
                raise sklib.TestFailure("the watcher caught up more than once: %r" % w.sk.terminal())

        def the_rest_of_the_match_alike_on_three_screens(w):
            def watcher_types():
                w.key("Up", "q", "Down", "space", "Pause", "Pause")  # nothing to the game

            while max(state["score"].values()) < WINNING_SCORE and state["round"] < MOST_ROUNDS:
                state["round"] += 1
                record(*play_round(host, guest, state["round"], watchers=[w], watcher_keys=watcher_types))
            if max(state["score"].values()) < WINNING_SCORE:
                raise sklib.TestFailure("no winner after %d rounds: %s" % (MOST_ROUNDS, state["score"]))
            # Play happened: crashes with both players turned, seen alike on all three screens.
            if state["compared"] < 2:
                raise sklib.TestFailure("only %d crashes were compared standing still" % state["compared"])
            print("    %d crashes compared standing still, scores %s" % (state["compared"], state["score"]))
            for p in (host, guest, w):
                p.sk.wait_for_screen(p.win, lambda s: not arena_drawn(s) and not message_shown(s), timeout=15,
                                     what="the winner's screen")
            time.sleep(0.3)
            s = shots([host, guest, w])
            if not (same(s[0], s[1]) and same(s[0], s[2])):
                raise sklib.TestFailure("the winner's screens differ")

        def a_second_watchers_escape_ends_it_alone():
            with sklib.Xvfb() as x4, \
                    sklib.Sk(sk_path, x4.display, tmux=True, args=["--join", server.address, "--room", ROOM]) as w2:
                other = Player(w2, x4.display)
                other.win = w2.window(timeout=20, title="^STEZKOVKA\\+ - room " + ROOM + ", watching")
                sklib.wait_until(lambda: "caught up" in w2.terminal(), 20, interval=0.05, what="caught up")
                other.key("Escape")
                code = netlib.wait_exit(w2, 10)
                if code != 0:
                    raise sklib.TestFailure("the second watcher's Escape: exit code %s" % code)
            if not (h.running() and g.running()):
                raise sklib.TestFailure("a watcher's Escape ended a player")

        def the_watcher_ends_with_the_match_and_its_recording_is_theirs(w):
            host.key("Return")  # any key after the winner's screen: the menu
            for p in (host, guest, w):
                p.sk.wait_for_screen(p.win, menu_stripes, timeout=10, what="the menu again")
            guest.key("Escape")
            time.sleep(0.5)
            host.key("a")
            for p in (h, g, w.sk):
                p.wait(timeout=20)
            codes = (h.returncode, g.returncode, w.sk.returncode)
            if codes != (0, 0, 0):
                raise sklib.TestFailure("exit codes %s" % (codes,))
            data = {n: open(p, "rb").read() for n, p in recs.items()}
            if len(data["host"]) < 200 or data["host"] != data["guest"]:
                raise sklib.TestFailure("the players' recordings are not equal")
            if data["watcher"] != data["host"]:
                raise sklib.TestFailure("the watcher's recording differs (%d and %d bytes)" %
                                        (len(data["watcher"]), len(data["host"])))

        results.check("a point is scored before anyone watches", a_point_is_scored_before_anyone_watches)
        if not results.failed:
            with sklib.Sk(sk_path, x3.display, tmux=True,
                          args=["--join", server.address, "--room", ROOM, "--record", recs["watcher"]]) as ws:
                w = Player(ws, x3.display)
                for name, fn in (("the watcher catches up and follows", the_watcher_catches_up_and_follows),
                                 ("the rest of the match alike on three screens; the watcher's keys do nothing",
                                  the_rest_of_the_match_alike_on_three_screens)):
                    if not results.failed:
                        results.check(name, lambda: fn(w))
                if not results.failed:
                    results.check("a second watcher's Escape ends it alone", a_second_watchers_escape_ends_it_alone)
                if not results.failed:
                    results.check("the watcher ends with the match; its recording equals the players'",
                                  lambda: the_watcher_ends_with_the_match_and_its_recording_is_theirs(w))
                if results.failed:
                    for p, name in ((host, "host"), (guest, "guest"), (w, "watcher")):
                        if p.win:
                            print("%s's title: %s" % (name, netlib.window_title(p.display, p.win)), file=sys.stderr)
                    print("watcher's terminal:\n" + ws.terminal(), file=sys.stderr)
        if results.failed:
            print("host's terminal:\n" + h.terminal(), file=sys.stderr)
            print("guest's terminal:\n" + g.terminal(), file=sys.stderr)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
