#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Keys of one's own in the real program, from sk.conf:

- a steering key bound over a key the game needs (here 1, the menu's sound) is refused
  with one warning line on the terminal, naming the file and the line;
- the menu's legends are the game's own, the same as without sk.conf;
- in a match, green_up = w: the key labelled Q (moved away) no longer turns green, the
  key labelled W turns it up; green_down = 1 was refused, so A still turns it down.

Usage: test_own_keys.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_keyboard_layouts import green_pixels  # noqa: E402
from test_match_keys import arena_drawn, menu_stripes  # noqa: E402

LEGENDS = (190, 300, 480, 372)  # the controls block under the menu's settings at 640 x 480
WARNING = "sk.conf:3: green_down = 1: 1 steps the menu's settings, it cannot steer"


def legend_pixels(shot):
    x0, y0, x1, y1 = LEGENDS
    return [shot.game_row(y, x0, x1) for y in range(y0, y1 + 1)]


def menu_legends(sk, win):
    return legend_pixels(sk.wait_for_still_screen(win, menu_stripes, timeout=15, what="the menu"))


def config(text):
    home = tempfile.mkdtemp(prefix="sk-own-keys-")
    os.makedirs(os.path.join(home, "stezkovka"))
    with open(os.path.join(home, "stezkovka", "sk.conf"), "w") as f:
        f.write(text)
    return home


def main(sk_path):
    results = sklib.Results()
    plain_home = config("")
    bound_home = config("# keys of one's own\ngreen_up = w\ngreen_down = 1\n")
    with sklib.Xvfb() as x:
        with sklib.Sk(sk_path, x.display, tmux=True, env={"XDG_CONFIG_HOME": plain_home}) as sk:
            win = sk.window(timeout=15)
            plain_legends = menu_legends(sk, win)
            sk.key(win, "ctrl+c")
            sk.wait(timeout=10)

        with sklib.Sk(sk_path, x.display, tmux=True, env={"XDG_CONFIG_HOME": bound_home}) as sk:
            win = sk.window(timeout=15)
            legends = menu_legends(sk, win)

            def refused_with_one_line():
                text = "".join(sk.terminal().split("\n"))  # a long line wraps in the pane
                if text.count("sk.conf:") != 1 or WARNING not in text:
                    raise sklib.TestFailure("the terminal: %r" % text.strip())

            results.check("a key bound over the menu's 1 is refused in one line", refused_with_one_line)

            def legends_are_the_games_own():
                if legends != plain_legends:
                    raise sklib.TestFailure("the menu's legends differ from those without sk.conf")

            results.check("the menu's legends show the game's own keys", legends_are_the_games_own)

            def bound_keys_steer():
                for _ in range(3):  # the slowest speed: 3 -> 4 -> 5 -> 1
                    time.sleep(0.3)
                    sk.key(win, "4")
                time.sleep(0.3)
                sk.key(win, "space")
                sk.wait_for_screen(win, arena_drawn, timeout=5, what="the arena")
                time.sleep(0.6)

                def new_after(key):
                    before = green_pixels(sk.screenshot(win))
                    sk.key(win, key)
                    time.sleep(0.7)
                    return before, green_pixels(sk.screenshot(win)) - before

                before, new = new_after("q")
                row = next(iter(before))[1]
                if len(new) < 5 or any(y != row for _, y in new):
                    raise sklib.TestFailure("after q (moved away) green left its row %d: %d new pixels" % (row, len(new)))
                before, new = new_after("w")
                if len([p for p in new if p[1] < row]) < 5 or any(p[1] > row for p in new):
                    raise sklib.TestFailure("after w green did not go up from row %d" % row)
                sk.key(win, "c")  # right again, then down with A: green_down was refused
                time.sleep(0.5)
                before, new = new_after("a")
                top = min(y for _, y in before)  # the row green runs right along now
                if not any(y > top for _, y in new):
                    raise sklib.TestFailure("after a green did not go down")

            results.check("W steers green up, Q no longer does, A (a refused binding) still does",
                          bound_keys_steer)
            sk.key(win, "ctrl+c")
            sk.wait(timeout=10)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
