#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A window asked to be smaller than the page, with no window manager to keep it to its
minimum size: the game puts it back to at least 640 x 480, so every pixel of the page
shows, and a one-pixel trail that turns is on the screen, one pixel wide, unbroken.

Usage: test_window_size.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_soak import menu_shown  # noqa: E402

# The medium arena's inside (its walls at x 96 and 534, y 100 and 280).
LEFT, TOP, RIGHT, BOTTOM = 97, 101, 533, 279
GREEN = 2


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def green_pixels(shot):
    return {(x, y) for y in range(TOP, BOTTOM + 1) for x, c in enumerate(shot.game_row(y, LEFT, RIGHT), LEFT)
            if c == GREEN}


def vertical_run(pixels):
    """The longest vertical run of trail pixels: (x, y0, y1)."""
    best = (0, 0, -1)
    for x in {p[0] for p in pixels}:
        ys = sorted(y for px, y in pixels if px == x)
        start = prev = ys[0]
        for y in ys[1:] + [None]:
            if y is not None and y == prev + 1:
                prev = y
                continue
            if prev - start > best[2] - best[1]:
                best = (x, start, prev)
            if y is not None:
                start = prev = y
    return best


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        win = sk.window(timeout=15)
        sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
        state = {}

        for w, h in [(500, 300), (320, 600), (639, 479)]:
            def kept(w=w, h=h):
                subprocess.run(["xdotool", "windowsize", win, str(w), str(h)], env=dict(os.environ, DISPLAY=x.display),
                               check=True, timeout=10, capture_output=True)
                time.sleep(0.3)  # the request, the game's answer and the X server's
                size = sklib.wait_until(lambda: (lambda s: s if s[0] >= 640 and s[1] >= 480 else None)(
                    sk.window_size(win)), 5, what="the window to be at least 640x480 again")
                state["size"] = size
                print("     asked for %dx%d, the window is %dx%d" % ((w, h) + size))
            results.check("asked for %dx%d: the window is still at least 640x480" % (w, h), kept)

        def one_pixel_trail():
            expect("size" in state, "no window size")
            # No obstacles (3 presses), no slowing points, two human players at medium speed.
            for key in ["3", "3", "3", "5"]:
                sk.key(win, key)
                time.sleep(0.2)
            sk.key(win, "space")
            time.sleep(0.4)
            head = green_pixels(sk.screenshot(win))
            expect(head, "no green trail after the start")
            y = max(head)[1]
            # Turn towards the farther wall, so the trail runs on for a while.
            sk.key(win, "a" if y < (TOP + BOTTOM) // 2 else "q")
            time.sleep(0.5)
            shot = sk.screenshot(win)
            sk.key(win, "Escape")
            pixels = green_pixels(shot)
            x0, y0, y1 = vertical_run(pixels)
            print("     green's turn: a column at x %d from y %d to %d (%d trail pixels)" % (x0, y0, y1, len(pixels)))
            expect(y1 - y0 >= 10, "no vertical run of 10 green pixels: %s" % sorted(pixels)[:20])
            beside = [(px, py) for px, py in pixels if abs(px - x0) == 1 and y0 < py < y1]
            expect(not beside, "the trail is wider than a pixel: %s" % beside[:5])
            # The window shows the page at scale 1 or more: each game pixel is read from its own block.
            expect(shot.view[2] >= 640 and shot.view[3] >= 480, "the page's box is %s" % (shot.view,))

        results.check("a one-pixel trail that turns is on the screen, unbroken and one pixel wide", one_pixel_trail)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
