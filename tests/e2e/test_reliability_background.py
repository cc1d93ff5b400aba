#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program started in the background from an interactive shell in a tmux pane
(dash, and bash without its line editor), the terminal read from outside with stty -F:

- never brought to the foreground: it opens its window and plays, is never stopped,
  leaves the shell's terminal exactly as it was and ends through the question, its
  farewell standing in the window (its console, the terminal never being its own) until
  a key;
- brought to the foreground with fg: it takes the terminal (the game's mode, the text
  it wrote meanwhile shown), and at the end gives it back as it was.

Usage: test_reliability_background.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from reliability_flow import farewell_held_in_window, leave, menu_shown, playing  # noqa: E402
from test_reliability_soak import start_demonstration  # noqa: E402

LOADING = "Loading Stezkovka+...."
FAREWELL = "STEZKOVKA+ v. 2.0"


def never_stopped(pid, seen):
    state = sklib.process_state(pid)
    if state == "T":
        raise sklib.TestFailure("sk stopped (a background process that touched the terminal); %s" % seen)


def case(sk_path, shell, brought_forward):
    def run():
        with sklib.Xvfb() as x, sklib.ShellPane(sk_path, x.display, shell=shell) as sh:
            tty = sh.tty()
            before = sklib.tty_settings(tty)
            sh.type_line('("$SK"; echo $? > "$T/rc") &')
            pid = sklib.wait_until(sh.sk_pid, 10, what="sk to start")
            deadline = time.monotonic() + 20
            win = None
            while win is None:
                never_stopped(pid, "waiting for its window")
                if time.monotonic() > deadline:
                    raise sklib.TestFailure("no window")
                try:
                    win = sh.window(timeout=0.3)
                except sklib.TestFailure:
                    pass
            sh.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            start_demonstration(sh, win)
            playing(sh, win)
            never_stopped(pid, "in play")
            now = sklib.tty_settings(tty)
            if now != before:
                raise sklib.TestFailure("in the background it changed the terminal to %s, was %s" % (now, before))
            if LOADING in sh.screen():
                raise sklib.TestFailure("in the background it wrote on the shell's terminal:\n%s" % sh.screen())
            if brought_forward:
                sh.type_line("fg")
                sklib.wait_until(lambda: sklib.game_mode(sklib.tty_flags(tty)), 2, interval=0.02,
                                 what="the game's terminal mode after fg")
                sklib.wait_until(lambda: LOADING in sh.screen(), 2, interval=0.02,
                                 what="the text it wrote in the background, shown after fg")
                playing(sh, win)
            leave(sh, win)
            if not brought_forward:
                # Never in the foreground: the window was its console all along.
                farewell_held_in_window(sh, win)
            try:
                rc = sklib.wait_until(lambda: sh.file("rc"), 10, what="sk to end")
            except sklib.TestFailure as e:
                raise sklib.TestFailure("%s%s" % (e, sklib.where_it_waits(pid)))
            if rc.strip() != "0":
                raise sklib.TestFailure("exit code %s, expected 0" % rc.strip())
            if brought_forward and FAREWELL not in sh.screen():
                raise sklib.TestFailure("no farewell on the terminal after fg:\n%s" % sh.screen())
            time.sleep(0.3)
            after = sklib.tty_settings(tty)
            if after != before:
                raise sklib.TestFailure("the terminal was left changed: %s, was %s" % (after, before))
    return run


def main(sk_path):
    results = sklib.Results()
    cases = []
    for name, shell in (("dash", sklib.ShellPane.DASH), ("bash", sklib.ShellPane.BASH)):
        cases.append(("%s: sk & plays in its window, never stopped, the terminal untouched" % name,
                      case(sk_path, shell, False)))
        cases.append(("%s: sk & then fg takes the terminal, and gives it back as it was" % name,
                      case(sk_path, shell, True)))
    results.check_all(cases, workers=4)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
