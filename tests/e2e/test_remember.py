#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""remember = yes over two starts of the real program (an X server with no window
manager, so the geometry read back is the game's own):

- the first start: the menu's sound switched off and the arena made large, the window
  put to full screen with Alt+Enter, then the window closed;
- the second start shows the menu with sound off and the large arena marked, full
  screen, and the kept file lies in $XDG_STATE_HOME/stezkovka/;
- a start without remember = yes is the game's own again: defaults, a window, and the
  kept file untouched.

Usage: test_remember.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_keyboard_layouts import SOUND_ROW, marked  # noqa: E402
from test_match_keys import menu_stripes  # noqa: E402

SCREEN = (1024, 768)
ARENA_ROW = (168, {"MALA": 318, "STREDNI": 360, "VELKA": 426})


def config(home, text):
    os.makedirs(os.path.join(home, "stezkovka"), exist_ok=True)
    with open(os.path.join(home, "stezkovka", "sk.conf"), "w") as f:
        f.write(text)


def main(sk_path):
    results = sklib.Results()
    root = tempfile.mkdtemp(prefix="sk-remember-")
    conf_home, state_home = os.path.join(root, "config"), os.path.join(root, "state")
    kept_file = os.path.join(state_home, "stezkovka", "kept")
    env = {"XDG_CONFIG_HOME": conf_home, "XDG_STATE_HOME": state_home}
    config(conf_home, "remember = yes\n")
    with sklib.Xvfb(*SCREEN) as x:
        def first_start():
            with sklib.Sk(sk_path, x.display, tmux=True, env=env) as sk:
                win = sk.window(timeout=15)
                sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")
                for key in ("1", "2"):  # sound off; arena STREDNI -> VELKA
                    time.sleep(0.3)
                    sk.key(win, key)
                sk.wait_for_screen(win, lambda s: marked(s, SOUND_ROW) == "VYPNUTE" and
                                   marked(s, ARENA_ROW) == "VELKA", timeout=5, what="sound off, arena large")
                sk.key(win, "alt+Return")
                sklib.wait_until(lambda: sklib.window_geometry(x.display, win) == (0, 0) + SCREEN, 5,
                                 what="full screen")
                time.sleep(0.3)
                sk.close_window(win)
                sk.wait(timeout=10)
            if not os.path.isfile(kept_file):
                raise sklib.TestFailure("nothing kept in %s" % kept_file)

        results.check("first start: sound off, large arena, full screen, closed", first_start)

        def second_start():
            with sklib.Sk(sk_path, x.display, tmux=True, env=env) as sk:
                win = sk.window(timeout=15)
                sk.wait_for_screen(win, lambda s: menu_stripes(s) and marked(s, SOUND_ROW) == "VYPNUTE" and
                                   marked(s, ARENA_ROW) == "VELKA", timeout=15,
                                   what="the menu with sound off and the large arena", sharp=True)
                g = sklib.window_geometry(x.display, win)
                if g != (0, 0) + SCREEN:
                    raise sklib.TestFailure("the window is %s, not full screen" % (g,))
                sk.key(win, "ctrl+c")
                sk.wait(timeout=10)

        results.check("second start: the menu as it was left, full screen", second_start)

        def without_remember():
            config(conf_home, "")
            kept_before = open(kept_file).read()
            with sklib.Sk(sk_path, x.display, tmux=True, env=env) as sk:
                win = sk.window(timeout=15)
                sk.wait_for_screen(win, lambda s: menu_stripes(s) and marked(s, SOUND_ROW) == "ZAPNUTE" and
                                   marked(s, ARENA_ROW) == "STREDNI", timeout=15, what="the menu's defaults")
                g = sklib.window_geometry(x.display, win)
                if g[2:] != (640, 480):
                    raise sklib.TestFailure("the window is %s, not the game's own 640x480" % (g,))
                time.sleep(0.3)
                sk.key(win, "1")
                time.sleep(0.3)
                sk.key(win, "ctrl+c")
                sk.wait(timeout=10)
            if open(kept_file).read() != kept_before:
                raise sklib.TestFailure("the kept file changed without remember = yes")

        results.check("without remember = yes: the defaults and a window, nothing kept", without_remember)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
