#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""With no display the graphics start fails: the error line with SDL's reason, the key
prompt, one key awaited, exit code 1. Stdin closed: no wait at all. In a terminal:
one key ends it, and the terminal is left as it was.

Usage: test_no_display.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

PROMPT = "Stisknete nejakou klavesu..."


def main(sk_path):
    results = sklib.Results()

    def piped_with_stdin_closed():
        with sklib.Sk(sk_path, display=None, tmux=False, stdin_closed=True) as sk:
            start = time.monotonic()
            code = sk.wait(timeout=10)
            took = time.monotonic() - start
            out = sk.stdout.decode("utf-8", "replace")
            if code != 1:
                raise sklib.TestFailure("exit code %d, expected 1; output %r" % (code, out))
            # The loading text has no line end: the error goes on on its line.
            line = [l[l.index("Graficka chyba: "):] for l in out.split("\n") if "Graficka chyba: " in l]
            if not line or len(line[0].strip()) <= len("Graficka chyba:"):
                raise sklib.TestFailure("no 'Graficka chyba: <reason>' line in %r" % out)
            if not out.endswith(PROMPT):
                raise sklib.TestFailure("output does not end with the key prompt: %r" % out)
            # The loading pause is 500 ms; nothing else may wait.
            if took > 3:
                raise sklib.TestFailure("took %.1f s" % took)
            print("     %s" % line[0])

    results.check("no display, stdin closed: error, prompt, exit code 1 at once", piped_with_stdin_closed)

    def terminal_key_ends_it():
        with sklib.Sk(sk_path, display=None, tmux=True) as sk:
            sklib.wait_until(lambda: PROMPT in sk.terminal(), 10, what="the key prompt")
            time.sleep(0.3)
            if not sk.running():
                raise sklib.TestFailure("ended without waiting for a key")
            sk.send_terminal_keys("x")
            code = sk.wait(timeout=5)
            if code != 1:
                raise sklib.TestFailure("exit code %d, expected 1" % code)
            if "Graficka chyba: " not in sk.terminal():
                raise sklib.TestFailure("no error line on the terminal")
            if not sk.terminal_restored():
                raise sklib.TestFailure("the terminal's settings were not restored")

    results.check("no display, in a terminal: one key ends it with exit code 1", terminal_key_ends_it)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
