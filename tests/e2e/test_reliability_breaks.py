#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Abrupt ends and a missing sound device, on the real program under Xvfb:

- the window closed in the middle of a demonstration: exit code 0, no crash;
- SIGINT sent to the sk process in the middle of a demonstration: the same, with the
  Ctrl-Break message;
- SDL_AUDIODRIVER naming a driver that cannot open: the game says so once on the
  console, runs silently, and a match still plays (trails after space).

Every wait is bounded. Usage: test_reliability_breaks.py PATH-TO-SK. Exit status 0 when
every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_reliability_soak import (BREAK_MESSAGE, menu_shown, start_demonstration,  # noqa: E402
                                   trail_pixels)

NO_AUDIO = "Zvuk neni k dispozici"
CRASH_SIGNS = ("Segmentation", "Aborted", "core dumped", "Sanitizer", "terminate called", "runtime error")


def in_play(sk, win):
    """Waits until the trails grow between two screenshots: the match is being played."""
    last = [trail_pixels(sk.wait_for_screen(win, lambda s: trail_pixels(s) > 0, timeout=10, what="trails"))]

    # Between two screenshots in a row: the first may have caught a round at its end.
    def grown():
        now = trail_pixels(sk.screenshot(win))
        was, last[0] = last[0], now
        return 0 < was < now
    sklib.wait_until(grown, 10, interval=0.1, what="the trails to grow")


def no_crash_text(text):
    for sign in CRASH_SIGNS:
        if sign in text:
            raise sklib.TestFailure("%r on the terminal:\n%s" % (sign, text))


def main(sk_path):
    results = sklib.Results()

    def window_closed_mid_match():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=15)
            start_demonstration(sk, win)
            in_play(sk, win)
            sk.close_window(win)
            code = sk.wait(timeout=10)
            text = sk.terminal()
            no_crash_text(text)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0; terminal:\n%s" % (code, text))
            if not sk.terminal_restored():
                raise sklib.TestFailure("the terminal's settings were not restored")

    results.check("the window closed mid-match: exit code 0, no crash", window_closed_mid_match)

    def sigint_mid_match():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=15)
            start_demonstration(sk, win)
            in_play(sk, win)
            pid = sklib.wait_until(sk._sk_pid, 5, what="the pid of sk")
            os.kill(pid, signal.SIGINT)
            code = sk.wait(timeout=10)
            text = sk.terminal()
            no_crash_text(text)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0; terminal:\n%s" % (code, text))
            if BREAK_MESSAGE not in text:
                raise sklib.TestFailure("break message missing; terminal shows:\n%s" % text)
            if not sk.terminal_restored():
                raise sklib.TestFailure("the terminal's settings were not restored")

    results.check("SIGINT to sk mid-match: exit code 0, the break message", sigint_mid_match)

    def no_audio_device():
        env = {"SDL_AUDIODRIVER": "nosuchdriver"}
        # On pipes, with the console kept there (the window would hold the break message).
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, env=env,
                                         args=["--console=terminal"]) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.3)
            sk.key(win, "1")  # a beep with sound on: the speaker is asked for a tone
            time.sleep(0.3)
            sk.key(win, "1")
            time.sleep(0.3)
            sk.key(win, "space")  # the default match, sound on: a click every tick
            in_play(sk, win)
            time.sleep(1.5)
            if not sk.running():
                raise sklib.TestFailure("sk ended")
            shot = sk.screenshot(win)
            green = shot.count(2, 98, 102, 532, 278)
            blue = shot.count(3, 98, 102, 532, 278)
            sk.key(win, "ctrl+c")
            code = sk.wait(timeout=10)
            out = sk.stdout.decode("utf-8", "replace")
            err = sk.stderr.decode("utf-8", "replace")
            no_crash_text(out + err)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0; stderr %r" % (code, err))
            said = (out + err).count(NO_AUDIO)
            if said != 1:
                raise sklib.TestFailure("said %d times that there is no sound; stdout %r stderr %r" % (said, out, err))
            line = [l for l in err.splitlines() if NO_AUDIO in l]
            print("     %s" % (line[0] if line else "(on stdout)"))
            print("     trails after space: %d green, %d blue pixels" % (green, blue))
            if green == 0 and blue == 0:
                raise sklib.TestFailure("no trails in the arena")

    results.check("no sound device: said once, the match plays silently", no_audio_device)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
