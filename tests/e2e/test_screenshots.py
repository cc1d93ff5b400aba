#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Pictures of the screen from the real program, with F12 (which the desktops leave to
the game where they take PrintScreen for themselves):

- in the menu, F12 saves the page as the game holds it: 640 x 480, its palette colours,
  the menu's stripes where they are;
- with the window as the text console, F12 on the farewell screen saves that text
  screen as the window shows it: 640 x 400, every glyph of the game's font in its
  cell's colour; the farewell still waits for its key (F12 is no key of the game's).

Usage: test_screenshots.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import text_screen as ts  # noqa: E402
from test_match_keys import menu_stripes  # noqa: E402


def main(sk_path):
    results = sklib.Results()
    home = tempfile.mkdtemp(prefix="sk-pictures-")
    pictures = os.path.join(home, "Pictures")
    env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}

    def pictures_now():
        if not os.path.isdir(pictures):
            return []
        return sorted(os.path.join(pictures, n) for n in os.listdir(pictures))

    def new_picture(before):
        return sklib.wait_until(lambda: ([p for p in pictures_now() if p not in before] or [None])[0], 5,
                                what="a new picture in %s" % pictures)

    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, env=env, args=["--console=window"]) as sk:
        win = sk.window(timeout=15)
        sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")

        def the_page():
            time.sleep(0.3)
            sk.key(win, "F12")
            w, h, rows, palette = sklib.read_indexed_png(new_picture([]))
            if (w, h) != (640, 480):
                raise sklib.TestFailure("the picture is %dx%d" % (w, h))
            if [palette[i] for i in range(16)] != [tuple(c) for c in sklib.PALETTE]:
                raise sklib.TestFailure("the picture's palette is not the game's")
            if not {9, 15} & set(rows[48]) or set(rows[49]) != {0}:
                raise sklib.TestFailure("no menu stripes at rows 48 and 49: %s / %s"
                                        % (sorted(set(rows[48])), sorted(set(rows[49]))))

        results.check("F12 in the menu: the page, 640 x 480, in its colours", the_page)

        def the_text_screen():
            sk.key(win, "Escape")
            time.sleep(0.3)
            sk.key(win, "a")
            screen = ts.farewell()
            sk.wait_for_screen(win, lambda s: screen.problem(s) is None, timeout=10, what="the farewell")
            time.sleep(1.2)  # after the farewell's pause
            before = pictures_now()
            sk.key(win, "F12")
            w, h, rows, _ = sklib.read_indexed_png(new_picture(before))
            if (w, h) != (640, 400):
                raise sklib.TestFailure("the picture is %dx%d, not the text screen's 640x400" % (w, h))
            wrong = {on: sum(1 for y in range(400) for xx in range(640) if rows[y][xx] != screen.pixel(xx, y, on))
                     for on in (True, False)}
            if min(wrong.values()):
                raise sklib.TestFailure("%d pixels differ from the farewell screen" % min(wrong.values()))
            time.sleep(0.3)
            if not sk.running():
                raise sklib.TestFailure("F12 ended the farewell's wait")
            sk.key(win, "x")
            code = sk.wait(timeout=5)
            if code != 0:
                raise sklib.TestFailure("exit code %d" % code)

        results.check("F12 on the farewell in the window: the text screen as shown, 640 x 400, F12 no key",
                      the_text_screen)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
