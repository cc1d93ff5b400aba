#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Signals that end the real program, each sent to it in the menu (graphics on, the
terminal in the game's mode) in a tmux pane running a plain sh, on an Xvfb of its own;
the terminal read from outside with stty -F before sk starts and after it has ended:

- every signal whose default action ends a program (the crash signals SIGSEGV, SIGBUS,
  SIGFPE, SIGILL, SIGTRAP, SIGSYS and SIGABRT among them): the terminal as it was, and
  the program dead of that same signal (the shell sees 128 + its number);
- the console's output piped into a reader that goes away: `sk | head -1` (the reader
  ends after the first line; the farewell then finds it gone) and `sk | true` (gone
  from the start): the terminal as it was, and sk ends with exit code 0.

Usage: test_reliability_signals.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from reliability_flow import leave, menu_shown  # noqa: E402

ENDING_SIGNALS = [
    signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGTRAP, signal.SIGSYS, signal.SIGABRT,
    signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
    signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
    signal.SIGSTKFLT, signal.SIGRTMIN, signal.SIGRTMIN + 5, signal.SIGRTMAX,
]


def name_of(sig):
    try:
        return signal.Signals(sig).name
    except ValueError:
        return "SIGRTMIN+%d" % (sig - signal.SIGRTMIN)


def as_before(tty, before, what):
    after = sklib.tty_settings(tty)
    if after != before:
        raise sklib.TestFailure("%s: the terminal was left %s, was %s" % (what, after, before))


def ending_signal(sk_path, sig):
    def run():
        # No core files from the crash signals: their dying is what is checked.
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True,
                                         command='ulimit -c 0; "{sk}" 2>"{tmp}/err"') as sk:
            tty, before = sk.go_after_reading_terminal()
            win = sk.window(timeout=20)
            sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            if not sklib.game_mode(sklib.tty_flags(tty)):
                raise sklib.TestFailure("the terminal is not in the game's mode before the signal")
            os.kill(sk.sk_pid(), sig)
            code = sk.wait(timeout=10)
            if code != 128 + sig:
                raise sklib.TestFailure("exit status %d, expected %d (dead of %s)" % (code, 128 + sig, name_of(sig)))
            as_before(tty, before, name_of(sig))
    return ("%s: the terminal as it was, dead of %s" % (name_of(sig), name_of(sig)), run)


def console_reader_gone(sk_path, reader, until_the_end):
    def run():
        command = '{ "{sk}"; echo $? > "{tmp}/sk.rc"; } | ' + reader
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True, command=command) as sk:
            tty, before = sk.go_after_reading_terminal()
            rc_file = os.path.join(sk.tmp, "sk.rc")
            if until_the_end:
                win = sk.window(timeout=20)
                sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
                leave(sk, win)
            sklib.wait_until(lambda: os.path.exists(rc_file) and open(rc_file).read().strip(), 10,
                             what="sk to end")
            code = int(open(rc_file).read())
            sk.wait(timeout=5)
            if code != 0:
                raise sklib.TestFailure("sk's exit status %d, expected 0" % code)
            as_before(tty, before, "sk | " + reader)
    what = "ends after the first line" if until_the_end else "is gone from the start"
    return ("the console piped into a reader that %s (sk | %s): exit code 0, the terminal as it was"
            % (what, reader), run)


def main(sk_path):
    results = sklib.Results()
    cases = [ending_signal(sk_path, sig) for sig in ENDING_SIGNALS]
    cases.append(console_reader_gone(sk_path, "head -1", True))
    cases.append(console_reader_gone(sk_path, "true", False))
    results.check_all(cases, workers=6)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
