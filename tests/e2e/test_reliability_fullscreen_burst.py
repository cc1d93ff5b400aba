#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Alt+Enter in fast bursts, under a real window manager (openbox in Xvfb): each burst
is one xdotool command with no delay between its presses, during a demonstration. After
every burst the window, once settled, is full screen exactly when the count of all
presses so far is odd.

Usage: test_reliability_fullscreen_burst.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_soak import start_demonstration  # noqa: E402
from test_window_manager import WindowManager, wm_state  # noqa: E402

SCREEN = (1600, 1200)
BURSTS = [2, 3, 1, 4, 5, 7, 10]


def settled_state(display, win):
    """(full screen?, geometry) once both have stayed the same for half a second."""
    last = [None, 0.0]

    def steady():
        now = ("_NET_WM_STATE_FULLSCREEN" in wm_state(display, win), sklib.window_geometry(display, win))
        if now != last[0]:
            last[0], last[1] = now, time.monotonic()
            return None
        return now if time.monotonic() - last[1] >= 0.5 else None
    return sklib.wait_until(steady, 10, interval=0.05, what="the window to settle")


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb(*SCREEN) as x, WindowManager(x.display), sklib.Sk(sk_path, x.display, tmux=True) as sk:
        win = sk.window(timeout=20)
        start_demonstration(sk, win)
        presses = 0
        for n in BURSTS:
            def burst(n=n):
                nonlocal presses
                subprocess.run(["xdotool", "key", "--window", str(win), "--delay", "0"] + ["alt+Return"] * n,
                               env=dict(os.environ, DISPLAY=x.display), check=True, timeout=20, capture_output=True)
                presses += n
                full, rect = settled_state(x.display, win)
                covers = rect is not None and rect[2:] == SCREEN
                print("     %d presses so far: %s, %s" % (presses, "full screen" if full else "a window", rect),
                      flush=True)
                if full != (presses % 2 == 1) or covers != full:
                    raise sklib.TestFailure("after %d presses in all the window is %s (%s)"
                                            % (presses, "full screen" if full else "not full screen", rect))
                if not sk.running():
                    raise sklib.TestFailure("sk ended")
            results.check("a burst of %d Alt+Enter: full screen follows the count of presses" % n, burst)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
