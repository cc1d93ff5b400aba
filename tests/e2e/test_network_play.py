#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Two real programs on two X displays play one match through the real sk-server on
loopback, each driven by XTEST keys on its own display: the host's arrows steer green,
the guest's Q A X C steer blue, the menu takes keys from either side, both windows
read back equal at every crash, and the two recordings are equal byte for byte.

Usage: test_network_play.py PATH-TO-SK (sk-server is looked for beside it).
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

# The medium arena (the default) at 640 x 480: walls centred on these.
LEFT, TOP, RIGHT, BOTTOM = 96, 100, 534, 280
GREEN, BLUE, WHITE = 2, 3, 15
# The crash message's row: 232 .. 239.
MESSAGE_Y0, MESSAGE_Y1 = 232, 240
WINNING_SCORE = 5
MOST_ROUNDS = 2 * WINNING_SCORE - 1


def menu_stripes(shot):
    return {9, 15} & set(shot.game_row(48))


def arena_drawn(shot):
    return shot.game_pixel(LEFT + 20, TOP) == WHITE and shot.game_pixel(LEFT, TOP + 20) == WHITE


def trail(shot, colour):
    """The pixels of one colour inside the arena."""
    found = set()
    for y in range(TOP + 2, BOTTOM - 1):
        row = shot.game_row(y, LEFT + 2, RIGHT - 2)
        for i, c in enumerate(row):
            if c == colour:
                found.add((LEFT + 2 + i, y))
    return found


def winner_shown(shot):
    """The winner's screen: neither the arena nor the crash message."""
    return not arena_drawn(shot) and not message_shown(shot)


def turned(pixels):
    """A trail that left its start row: more than one row and more than one column."""
    return len({y for _, y in pixels}) > 1 and len({x for x, _ in pixels}) > 1


def message_shown(shot):
    """The crash message: the arena cleared away, its row holds green or cyan letters
    from x 234 on."""
    if arena_drawn(shot):
        return False
    letters = 0
    for y in range(MESSAGE_Y0, MESSAGE_Y1):
        letters += sum(1 for c in shot.game_row(y, 234, 420) if c in (GREEN, BLUE))
    return letters > 40


class Player:
    def __init__(self, sk, display):
        self.sk = sk
        self.display = display
        self.win = None

    def shot(self):
        return self.sk.screenshot(self.win)

    def key(self, *keys):
        netlib.xtest_keys(self.display, self.win, *keys)


def crashed_colour(shot):
    """Whose crash the message names: GREEN or BLUE (by the letters' colour)."""
    counts = {GREEN: 0, BLUE: 0}
    for y in range(MESSAGE_Y0, MESSAGE_Y1):
        for c in shot.game_row(y, 234, 420):
            if c in counts:
                counts[c] += 1
    return max(counts, key=counts.get)


def same(a, b):
    """Two screenshots show the same page: the windows' bytes alike (the same size and
    scale), else every game pixel alike."""
    if (a.width, a.height) == (b.width, b.height) and \
            a.image.data[a.image.offset:] == b.image.data[b.image.offset:]:
        return True
    return a.game_pixels() == b.game_pixels()


def unchanged(a, b):
    """The same window read twice shows the same: its bytes alike."""
    return a.image.data[a.image.offset:] == b.image.data[b.image.offset:]


def both_shots(host, guest):
    """Both screens read at the same moment (each on a thread of its own)."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        a, b = pool.submit(host.shot), pool.submit(guest.shot)
        return a.result(), b.result()


def still_arenas(host, guest):
    """Both arenas standing still after a crash (the crash tone's 400 ms, while the
    match runs a tick every 20 ms): two readings in a row alike on each screen. None
    when the crash messages came first (a loaded machine reads the screens slowly)."""
    previous = None
    end = time.monotonic() + 15
    while time.monotonic() < end:
        a, b = both_shots(host, guest)
        if message_shown(a) or message_shown(b):
            return None
        if previous is not None and unchanged(a, previous[0]) and unchanged(b, previous[1]):
            if arena_drawn(a) and arena_drawn(b):
                return a, b
        previous = (a, b)
    raise sklib.TestFailure("no crash seen on both screens")


def held_or_crash(host, guest):
    """still_arenas, but two screens that stand still unlike each other are looked at
    until one moves: on a loaded machine the lockstep can hold both sides a moment at
    ticks of their own (one waits for the other's keys), and such a hold ends in more
    trail. The crash's stand ends in the crash message: unlike screens then are a fault,
    and are returned as they stood."""
    for _ in range(20):
        still = still_arenas(host, guest)
        if still is None or same(*still):
            return still
        end = time.monotonic() + 3
        while time.monotonic() < end:
            a, b = both_shots(host, guest)
            if not unchanged(a, still[0]) or not unchanged(b, still[1]):
                break
        if message_shown(a) or message_shown(b) or (unchanged(a, still[0]) and unchanged(b, still[1])):
            return still
    return None


def turned_or_crashed(colour):
    return lambda s: message_shown(s) or turned(trail(s, colour))


def play_match(host, guest):
    """One whole match of two humans: every round each player turns up, so one of them
    meets the top wall or a trail. At every crash both screens are compared. The scores
    at the end, and how many crashes were seen standing still with both players turned."""
    score = {GREEN: 0, BLUE: 0}
    compared = 0
    for round_number in range(1, MOST_ROUNDS + 1):
        for p in (host, guest):
            p.sk.wait_for_screen(p.win, lambda s: trail(s, GREEN) and trail(s, BLUE), timeout=15,
                                 what="round %d's trails" % round_number)
        # The host's up arrow: green turns on both screens, blue does not.
        host.key("Up")
        for p, name in ((host, "host"), (guest, "guest")):
            shot = p.sk.wait_for_screen(p.win, turned_or_crashed(GREEN), timeout=10,
                                        what="green turning on the %s's screen" % name)
            if not message_shown(shot) and turned(trail(shot, BLUE)):
                raise sklib.TestFailure("the host's up arrow turned blue on the %s's screen" % name)
        # The guest's q: blue turns up (on one keyboard q is green's).
        guest.key("q")
        for p, name in ((host, "host"), (guest, "guest")):
            p.sk.wait_for_screen(p.win, turned_or_crashed(BLUE), timeout=10,
                                 what="blue turning on the %s's screen" % name)
        # The crash: the arena stands still on both screens, the same to the pixel.
        still = held_or_crash(host, guest)
        if still is not None:
            a, b = still
            if not same(a, b):
                a.save_ppm(os.path.join(tempfile.gettempdir(), "sk-net-host.ppm"))
                b.save_ppm(os.path.join(tempfile.gettempdir(), "sk-net-guest.ppm"))
                raise sklib.TestFailure("the two screens differ at crash %d" % round_number)
            if turned(trail(a, GREEN)) and turned(trail(a, BLUE)):
                compared += 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:  # both read at once
            m = list(pool.map(lambda p: p.sk.wait_for_screen(p.win, message_shown, timeout=10,
                                                             what="the crash message"), (host, guest)))
        if not same(*m) or crashed_colour(m[0]) != crashed_colour(m[1]):
            raise sklib.TestFailure("the two crash messages differ at crash %d" % round_number)
        scorer = BLUE if crashed_colour(m[0]) == GREEN else GREEN
        score[scorer] += 1
        if score[scorer] == WINNING_SCORE:
            return score, compared
    raise sklib.TestFailure("no winner after %d rounds: %s" % (MOST_ROUNDS, score))


def main(sk_path):
    results = sklib.Results()
    server_path = os.path.join(os.path.dirname(os.path.abspath(sk_path)), "sk-server")
    work = tempfile.mkdtemp(prefix="sk-net-")
    host_rec, guest_rec = os.path.join(work, "host.skr"), os.path.join(work, "guest.skr")
    with netlib.Server(server_path) as server, sklib.Xvfb() as x1, sklib.Xvfb() as x2, \
            sklib.Sk(sk_path, x1.display, tmux=True,
                     args=["--host", server.address, "--room", "e2e-match", "--record", host_rec]) as h, \
            netlib.after_room_opened(h), \
            sklib.Sk(sk_path, x2.display, tmux=True,
                     args=["--join", server.address, "--room", "e2e-match", "--record", guest_rec]) as g:
        host, guest = Player(h, x1.display), Player(g, x2.display)
        state = {}

        def both_windows_open_on_the_menu():
            host.win = h.window(timeout=20, title="^STEZKOVKA\\+ - room e2e-match")
            guest.win = g.window(timeout=20, title="^STEZKOVKA\\+ - room e2e-match")
            for p in (host, guest):
                p.sk.wait_for_screen(p.win, menu_stripes, timeout=20, what="the menu")
            title = netlib.window_title(x1.display, host.win)
            if " ms" not in title:
                raise sklib.TestFailure("the title does not give the delay: %r" % title)
            if "e2e-match" not in h.terminal():
                raise sklib.TestFailure("the host's terminal does not name the room")

        def the_menu_takes_keys_from_either_keyboard():
            before = host.shot()
            # The speed row, one step a key, by turns from each side: 3 4 5 1 2 3.
            for i, p in enumerate((guest, host, guest, host, guest)):
                p.key("4")
                time.sleep(0.4)
                a, b = both_shots(host, guest)
                if not same(a, b):
                    raise sklib.TestFailure("the two menus differ after key %d" % (i + 1))
                if i == 0 and unchanged(a, before):
                    raise sklib.TestFailure("the guest's key did not change the menu")
            if not unchanged(host.shot(), before):
                raise sklib.TestFailure("five steps of the speed row did not come round to the start")

        def a_whole_match_of_two_humans():
            guest.key("space")
            state["score"], compared = play_match(host, guest)
            # Play happened: crashes with both players turned, seen alike on both screens.
            if compared < 2:
                raise sklib.TestFailure("only %d crashes were seen standing still with both turned" % compared)
            print("    %d of the crashes compared standing still, scores %s" % (compared, state["score"]))
            # The fifth point's round plays one tick, stands 1000 ms, then the winner's
            # screen (no arena) stays until a key.
            for p in (host, guest):
                p.sk.wait_for_screen(p.win, lambda s: not arena_drawn(s) and not message_shown(s), timeout=15,
                                     what="the winner's screen")
            time.sleep(0.3)
            if not same(*both_shots(host, guest)):
                raise sklib.TestFailure("the winner's screens differ")

        def both_leave_and_the_recordings_are_equal():
            host.key("Return")  # any key after the winner's screen: the menu
            for p in (host, guest):
                p.sk.wait_for_screen(p.win, menu_stripes, timeout=10, what="the menu again")
            guest.key("Escape")
            time.sleep(0.5)
            host.key("a")  # the question's a, from the other keyboard
            for p in (h, g):
                p.wait(timeout=20)
            if h.returncode != 0 or g.returncode != 0:
                raise sklib.TestFailure("exit codes %s and %s" % (h.returncode, g.returncode))
            a, b = open(host_rec, "rb").read(), open(guest_rec, "rb").read()
            if len(a) < 200:
                raise sklib.TestFailure("the host's recording is only %d bytes" % len(a))
            if a != b:
                raise sklib.TestFailure("the recordings differ (%d and %d bytes)" % (len(a), len(b)))
            fast = subprocess.run([sk_path, "--replay", host_rec, "--fast"], capture_output=True, text=True,
                                  timeout=60)
            if "won" not in fast.stdout:
                raise sklib.TestFailure("the recording does not play back a won match: %s" % fast.stdout)

        for name, fn in (("both windows open on the menu", both_windows_open_on_the_menu),
                         ("the menu takes keys from either keyboard", the_menu_takes_keys_from_either_keyboard),
                         ("a whole match: each keyboard steers its colour, equal screens at every crash",
                          a_whole_match_of_two_humans),
                         ("both leave; the two recordings are equal", both_leave_and_the_recordings_are_equal)):
            results.check(name, fn)
            if results.failed:
                for p, name in ((host, "host"), (guest, "guest")):
                    if p.win:
                        print("%s's title: %s" % (name, netlib.window_title(p.display, p.win)), file=sys.stderr)
                        p.shot().save_ppm(os.path.join(tempfile.gettempdir(), "sk-net-%s.ppm" % name))
                print("host's terminal:\n" + h.terminal(), file=sys.stderr)
                print("guest's terminal:\n" + g.terminal(), file=sys.stderr)
                break
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
