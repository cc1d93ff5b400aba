#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The terminal taken at once when the game gets the foreground, from interactive shells
in a tmux pane, read from outside with stty -F:

- `sk &`, then fg with the menu waiting for a key: the game's mode at once (bash sends a
  running job no SIGCONT at fg; dash does), and the terminal as before after the game.
- Ctrl+Z during a pause, then fg: the game's mode at once, still paused; a key ends the
  pause and the game goes on.

Usage: test_reliability_foreground.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from reliability_flow import leave, menu_shown  # noqa: E402
from test_reliability_job_control import expect_game_mode, quit_and_check, running, settled, stopped  # noqa: E402

# Well within this: the game looks at the foreground every 100 ms at most.
TAKEN_WITHIN_S = 1.0
# Longer than any wait for a key or a frame: a terminal still cooked then would stay so.
HELD_S = 1.5


def background_then_fg(sk_path, shell):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display, shell=shell) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('"$SK" &')
            win = sh.window(timeout=20)
            sh.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            time.sleep(HELD_S)
            now = sklib.tty_settings(tty)
            if now != before:
                raise sklib.TestFailure("in the background it changed the shell's terminal to %s" % now)
            sh.type_line('fg; echo $? > "$T/rc"')
            asked = time.monotonic()
            expect_game_mode(tty, timeout=TAKEN_WITHIN_S)
            print("     %s: the game's mode %.0f ms after fg" % (shell[0], (time.monotonic() - asked) * 1000),
                  flush=True)
            quit_and_check(sh, win, tty, before)
    return run


def stop_in_pause(sk_path):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display, shell=sklib.ShellPane.BASH) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('"$SK"')  # bash goes on with the rest of a line when a job stops
            win = sh.window(timeout=20)
            sh.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            expect_game_mode(tty, timeout=5)
            pid = sh.sk_pid()
            time.sleep(0.3)
            sh.key(win, "Pause")
            time.sleep(0.3)
            sh.keys("C-z")
            stopped(pid)
            now = settled(lambda: sklib.tty_settings(tty))
            if now != before:
                raise sklib.TestFailure("stopped in the pause, the terminal is %s, was %s" % (now, before))
            sh.type_line('fg; echo $? > "$T/rc"')
            running(pid)
            asked = time.monotonic()
            expect_game_mode(tty, timeout=TAKEN_WITHIN_S)
            took = time.monotonic() - asked
            time.sleep(HELD_S)
            if sh.file("rc") is not None or not menu_shown(sh.screenshot(win)):
                raise sklib.TestFailure("the pause did not hold after fg")
            print("     the game's mode %.0f ms after fg, still paused" % (took * 1000), flush=True)
            sh.key(win, "space")  # ends the pause and is swallowed
            time.sleep(0.3)
            leave(sh, win)
            rc = sklib.wait_until(lambda: sh.file("rc"), 10, what="sk to end")
            if rc.strip() != "0":
                raise sklib.TestFailure("exit code %s, expected 0" % rc.strip())
            after = settled(lambda: sklib.tty_settings(tty))
            if after != before:
                raise sklib.TestFailure("the terminal was left changed: %s, was %s" % (after, before))
    return run


def main(sk_path):
    results = sklib.Results()
    results.check_all([
        ("bash: sk & and fg at the menu: the terminal taken at once", background_then_fg(sk_path,
                                                                                          sklib.ShellPane.BASH)),
        ("dash: sk & and fg at the menu: the terminal taken at once", background_then_fg(sk_path,
                                                                                          sklib.ShellPane.DASH)),
        ("Ctrl+Z and fg in a pause: the terminal taken at once, the pause holds", stop_in_pause(sk_path)),
    ], workers=3)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
