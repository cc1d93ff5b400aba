#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The window's text console read back, for a comparison with the page's: sk started
with no terminal (the window is its console) under Xvfb, Escape and "a" typed in the
menu, and the farewell screen that stays read back as the window's 640 x 400 text page,
once with the cursor on and once off. Not a test of its own: the web test
web_console.test.mjs runs it and compares the page with what it wrote.

Usage: console_capture.py PATH-TO-SK OUT-DIR
Writes OUT-DIR/on.pgm and OUT-DIR/off.pgm (palette indices, 255 for a colour that is
none of the 16) and prints "captured"; exit status 1 and the reason otherwise."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
import text_screen as ts  # noqa: E402
from test_console_window import leave_from_menu, no_terminal  # noqa: E402
from test_reliability_soak import menu_shown  # noqa: E402

CURSOR = (1, 15)  # where the farewell screen leaves the cursor


def cursor_ink(shot):
    page = ts.shot_of_text(shot)
    col, row = CURSOR
    return sum(1 for y in range(ts.CELL_H) for x in range(ts.CELL_W)
               if page.game_pixel((col - 1) * ts.CELL_W + x, (row - 1) * ts.CELL_H + y) > 0)


def write_pgm(path, shot):
    page = ts.shot_of_text(shot)
    w, h = ts.COLS * ts.CELL_W, ts.ROWS * ts.CELL_H
    data = bytes(255 if p < 0 else p for y in range(h) for p in page.game_row(y, 0, w - 1))
    with open(path, "wb") as f:
        f.write(b"P5 %d %d 255\n" % (w, h))
        f.write(data)


def main(sk_path, out_dir):
    with sklib.Xvfb() as x, no_terminal(sk_path, x.display) as sk:
        win = sk.window(timeout=15)
        sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
        time.sleep(0.2)
        leave_from_menu(sk, win)
        # The farewell's first line, in light blue at column 13 of row 4, then the rest.
        sk.wait_for_screen(win, lambda s: ts.ink_at_cell(s, 13 + 19, 4, 9), timeout=10, what="the farewell screen")
        time.sleep(0.5)
        on = off = None
        end = time.monotonic() + 3.0
        while time.monotonic() < end and (on is None or off is None):
            shot = sk.screenshot(win)
            ink = cursor_ink(shot)
            if ink == ts.CELL_W * len(ts.CURSOR_LINES):
                on = shot
            elif ink == 0:
                off = shot
            time.sleep(0.02)
        if on is None or off is None:
            raise sklib.TestFailure("the cursor at %s was not seen both on and off" % (CURSOR,))
        write_pgm(os.path.join(out_dir, "on.pgm"), on)
        write_pgm(os.path.join(out_dir, "off.pgm"), off)
        sk.key(win, "x")
        code = sk.wait(timeout=5)
        if code != 0:
            raise sklib.TestFailure("exit code %d, expected 0" % code)
    print("captured")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: console_capture.py PATH-TO-SK OUT-DIR")
    try:
        main(sys.argv[1], sys.argv[2])
    except sklib.TestFailure as e:
        print("console_capture: %s" % e, file=sys.stderr)
        sys.exit(1)
