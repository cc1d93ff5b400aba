#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The sanitized build (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer) of
the real program under Xvfb, in a tmux pane running a plain sh, with the project's
suppression file for one leak inside the system's D-Bus library and nothing of ours:

- a whole demonstration match at full speed, its winner's screen, the menu and out
  through the question: exit code 0 and not one sanitizer report;
- SIGSEGV in the menu: the sanitizer's own report still comes, and the terminal is as
  it was before sk started (read from outside with stty -F).

Registered only in the sanitized build. Usage: test_reliability_sanitized.py PATH-TO-SK.
Exit status 0 when every check passed."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from reliability_flow import leave, menu_shown  # noqa: E402
from test_reliability_soak import start_demonstration, winner_shown  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPRESSIONS = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "lsan.supp"))
REPORT_SIGNS = ("Sanitizer", "runtime error")
MATCH_S = 240


def sanitizer_env():
    return {
        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1"),
        "UBSAN_OPTIONS": os.environ.get("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"),
        "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % SUPPRESSIONS,
    }


def main(sk_path):
    results = sklib.Results()
    if not os.path.exists(SUPPRESSIONS):
        print("FAIL no suppression file at %s" % SUPPRESSIONS)
        return 1

    def whole_match():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True, env=sanitizer_env(),
                                         command='"{sk}" 2>"{tmp}/err"') as sk:
            tty, before = sk.go_after_reading_terminal()
            win = sk.window(timeout=60)
            start_demonstration(sk, win)
            began = time.monotonic()
            sk.wait_for_screen(win, winner_shown, timeout=MATCH_S, what="the winner's screen")
            took = time.monotonic() - began
            time.sleep(1.0)
            leave(sk, win)
            code = sk.wait(timeout=60)
            with open(os.path.join(sk.tmp, "err"), errors="replace") as f:
                err = f.read()
            print("     the match took %.0f s; exit code %d" % (took, code), flush=True)
            for sign in REPORT_SIGNS:
                if sign in err:
                    raise sklib.TestFailure("a sanitizer report on stderr:\n%s" % err[-3000:])
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0; stderr:\n%s" % (code, err[-3000:]))
            if sklib.tty_settings(tty) != before:
                raise sklib.TestFailure("the terminal was left changed")


    def crash_report_kept():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True, gate=True, env=sanitizer_env(),
                                         command='ulimit -c 0; "{sk}" 2>"{tmp}/err"') as sk:
            tty, before = sk.go_after_reading_terminal()
            win = sk.window(timeout=60)
            sk.wait_for_screen(win, menu_shown, timeout=60, what="the menu")
            os.kill(sk.sk_pid(), signal.SIGSEGV)
            code = sk.wait(timeout=30)
            with open(os.path.join(sk.tmp, "err"), errors="replace") as f:
                err = f.read()
            if "AddressSanitizer: SEGV" not in err:
                raise sklib.TestFailure("no AddressSanitizer report of the SEGV (exit status %d):\n%s" % (code, err))
            if code == 0:
                raise sklib.TestFailure("exit code 0 after SIGSEGV")
            after = sklib.tty_settings(tty)
            if after != before:
                raise sklib.TestFailure("the terminal was left %s, was %s" % (after, before))
            print("     %s" % [l for l in err.splitlines() if "ERROR: AddressSanitizer" in l][0].strip(), flush=True)

    results.check_all([
        ("a whole demonstration match and out through the question: exit code 0, no report", whole_match),
        ("SIGSEGV: the sanitizer's report comes, the terminal as it was", crash_report_kept),
    ], workers=2)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
