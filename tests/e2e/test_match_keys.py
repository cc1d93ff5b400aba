#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb: space in the menu starts a match, the up arrow sent to
the window turns the blue player, and its trail on the screen runs right to left and
then up.

Usage: test_match_keys.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

# The medium arena (the default) at 640 x 480: walls centred on these, inside free.
LEFT, TOP, RIGHT, BOTTOM = 96, 100, 534, 280
BLUE_START_X = 438


def menu_stripes(shot):
    return {9, 15} & set(shot.game_row(48))


def arena_drawn(shot):
    return shot.game_pixel(LEFT + 20, TOP) == 15 and shot.game_pixel(LEFT, TOP + 20) == 15


def blue_pixels(shot):
    found = set()
    for y in range(TOP + 2, BOTTOM - 1):
        row = shot.game_row(y, LEFT + 2, RIGHT - 2)
        for i, c in enumerate(row):
            if c == 3:
                found.add((LEFT + 2 + i, y))
    return found


def trail_shape(pixels):
    """(row, turn column, horizontal length, vertical length) of a trail that ran left
    along one row and then up one column; TestFailure if it is anything else."""
    if not pixels:
        raise sklib.TestFailure("no blue pixels in the arena")
    rows = {}
    for x, y in pixels:
        rows.setdefault(y, []).append(x)
    y0 = max(rows, key=lambda y: len(rows[y]))
    xs = sorted(rows[y0])
    x1, xr = xs[0], xs[-1]
    if xs != list(range(x1, xr + 1)):
        raise sklib.TestFailure("the blue row %d has gaps: %s" % (y0, xs))
    if xr != BLUE_START_X - 1:
        raise sklib.TestFailure("the blue row ends at x %d, expected %d (start pixel left free)"
                                % (xr, BLUE_START_X - 1))
    vertical = sorted(y for x, y in pixels if y != y0)
    if not vertical:
        raise sklib.TestFailure("the blue trail never turned (row %d, x %d..%d)" % (y0, x1, xr))
    stray = [(x, y) for x, y in pixels if y != y0 and x != x1]
    if stray:
        raise sklib.TestFailure("blue pixels off the two legs: %s" % stray[:10])
    if vertical[-1] != y0 - 1 or vertical != list(range(vertical[0], y0)):
        raise sklib.TestFailure("the column at x %d does not run up from row %d: %s" % (x1, y0, vertical))
    return y0, x1, xr - x1 + 1, len(vertical)


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        win = sk.window(timeout=15)
        state = {}

        def space_starts_a_match():
            sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")
            # The slowest speed (3 -> 4 -> 5 -> 1): a start row near the top wall must
            # leave room for both legs and the Escape before blue could crash.
            for _ in range(3):
                time.sleep(0.2)
                sk.key(win, "4")
            time.sleep(0.2)
            sk.key(win, "space")
            sk.wait_for_screen(win, arena_drawn, timeout=5, what="the medium arena's walls")
            if sk.screenshot(win).count(2, 12, 388, 107, 395) == 0:
                raise sklib.TestFailure("no green label on the scoreboard")

        results.check("space in the menu starts a match in the medium arena", space_starts_a_match)

        def up_arrow_turns_blue():
            # Let blue run left a while, then turn it up.
            time.sleep(0.6)
            before = blue_pixels(sk.screenshot(win))
            sk.key(win, "Up")
            time.sleep(0.6)
            after = blue_pixels(sk.screenshot(win))
            if not before or any(y != min(y for _, y in before) for _, y in before):
                raise sklib.TestFailure("before the key the blue trail was not one row: %d pixels" % len(before))
            y0, x1, run_left, run_up = trail_shape(after)
            if run_left < 5 or run_up < 5:
                raise sklib.TestFailure("legs too short: %d left, %d up" % (run_left, run_up))
            if not before <= after:
                raise sklib.TestFailure("the trail lost pixels")
            state["shape"] = (y0, x1, run_left, run_up)
            print("     blue ran %d pixels left along row %d, then %d up at x %d" % (run_left, y0, run_up, x1))

        results.check("the up arrow turns the blue trail from leftwards to upwards", up_arrow_turns_blue)

        def escape_back_to_menu():
            sk.key(win, "Escape")
            sk.wait_for_screen(win, menu_stripes, timeout=5, what="the menu after Escape")

        results.check("Escape in play leads back to the menu", escape_back_to_menu)

        sk.key(win, "ctrl+c")
        sk.wait(timeout=5)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
