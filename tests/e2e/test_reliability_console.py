#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The console of the real program at its edges, in a tmux pane running a plain sh, the
terminal read from outside with stty -F before sk starts and after it has ended:

- standard error closed, or all of stdin, stdout and stderr, with a sound driver that
  cannot open (its warning goes to stderr): a match plays, the question ends it with
  exit code 0 (with all three closed there is no terminal, so the farewell stands in
  the window until a key), the terminal as it was;
- TERM=dumb, or TERM unset: every byte sk writes to the terminal (recorded by tmux) is
  plain text without one escape sequence, yet the loading text and the whole farewell
  screen arrive, line by line; with an ordinary TERM the same recording does show them;
- no display: Ctrl+C on the terminal at the start-up failure's key prompt, or SIGINT
  sent there, ends it as Ctrl-Break does everywhere: its message and exit code 0.

Usage: test_reliability_console.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from reliability_flow import farewell_held_in_window, leave, menu_shown, playing  # noqa: E402
from test_reliability_soak import BREAK_MESSAGE  # noqa: E402

PROMPT = "Stisknete nejakou klavesu..."
LOADING = "Loading Stezkovka+...."
FAREWELL_TITLE = "                   STEZKOVKA+ v. 2.0"
FAREWELL_LAST = "        Hru muzete znovu spustit napsanim 'sk'"
BAND = "\u2591\u2592\u2593"


def as_before(tty, before):
    after = sklib.tty_settings(tty)
    if after != before:
        raise sklib.TestFailure("the terminal was left %s, was %s" % (after, before))


def closed_descriptors(sk_path, redirections):
    def run():
        env = {"SDL_AUDIODRIVER": "nosuchdriver"}
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True, env=env,
                                         command='"{sk}" ' + redirections) as sk:
            tty, before = sk.go_after_reading_terminal()
            win = sk.window(timeout=20)
            sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            time.sleep(0.3)
            sk.key(win, "space")  # a match, sound on: the speaker is asked for clicks
            playing(sk, win)
            leave(sk, win)
            if redirections == "<&- >&- 2>&-":
                # With none of the three a terminal the window is the console.
                farewell_held_in_window(sk, win)
            code = sk.wait(timeout=8)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            as_before(tty, before)
    return ("sk %s, no sound device: a match plays, the question ends it, exit code 0" % redirections, run)


def plain_console(sk_path, term):
    def run():
        command = ('TERM=%s "{sk}"' % term) if term else 'env -u TERM "{sk}"'
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True, command=command) as sk:
            record = os.path.join(sk.tmp, "written")
            tty, before = sk.go_after_reading_terminal(record)
            win = sk.window(timeout=20)
            sk.wait_for_screen(win, menu_shown, timeout=20, what="the menu")
            leave(sk, win)
            code = sk.wait(timeout=10)
            time.sleep(0.2)
            with open(record, "rb") as f:
                written = f.read()
            text = written.decode("utf-8", "replace")
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            escapes = written.count(b"\x1b")
            lines = text.replace("\r", "").split("\n")
            whole = all(any(want in line for line in lines) for want in (FAREWELL_TITLE, FAREWELL_LAST))
            # Rows 1 to 3 and 10 to 12 of the farewell are the band alone, 80 characters each.
            bands = sum(1 for line in lines if len(line) == 80 and set(line) <= set(BAND))
            if term in ("dumb", None):
                if escapes:
                    raise sklib.TestFailure("%d escape sequences written: %r" % (escapes, written[:200]))
                if LOADING not in text or not whole or bands < 6:
                    raise sklib.TestFailure("the loading text or the farewell's lines are missing:\n%s" % text)
            elif not escapes:
                raise sklib.TestFailure("no escape sequences recorded for TERM=%s: the recording sees nothing" % term)
            as_before(tty, before)
            print("     TERM=%s: %d bytes, %d escape sequences" % (term or "(unset)", len(written), escapes),
                  flush=True)
    title = ("TERM=%s" % term) if term else "TERM unset"
    if term in ("dumb", None):
        return ("%s: plain text, no escape sequences, the loading text and the whole farewell" % title, run)
    return ("%s: the recording of the terminal does see escape sequences" % title, run)


def break_at_prompt(sk_path, how):
    def run():
        with sklib.Sk(sk_path, display=None, tmux=True, gate=True) as sk:
            tty, before = sk.go_after_reading_terminal()
            sklib.wait_until(lambda: PROMPT in sk.terminal(), 10, what="the key prompt")
            time.sleep(0.2)
            if how == "Ctrl+C":
                sk.send_terminal_keys("C-c")
            else:
                os.kill(sk.sk_pid(), signal.SIGINT)
            code = sk.wait(timeout=5)
            text = sk.terminal()
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0; terminal:\n%s" % (code, text))
            if BREAK_MESSAGE not in text:
                raise sklib.TestFailure("no Ctrl-Break message; terminal:\n%s" % text)
            as_before(tty, before)
    return ("no display, %s at the key prompt: the Ctrl-Break message, exit code 0" % how, run)


def main(sk_path):
    results = sklib.Results()
    results.check_all([
        closed_descriptors(sk_path, "2>&-"),
        closed_descriptors(sk_path, "<&- >&- 2>&-"),
        plain_console(sk_path, "dumb"),
        plain_console(sk_path, None),
        plain_console(sk_path, "screen"),
        break_at_prompt(sk_path, "Ctrl+C"),
        break_at_prompt(sk_path, "SIGINT"),
    ], workers=4)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
