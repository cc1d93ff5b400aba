#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The window's close button ends the program at once: within 100 ms of the request,
exit code 0, no Ctrl-Break message, no further tone or pause:

- in the menu, started from a terminal: the terminal is restored and shows no message;
- during a tone (the closing sweep after "a"), with the sound captured: the sound
  stops there, well short of the sweep's 825 ms;
- during the farewell screen's pause, with the window as the console (no terminal).

Usage: test_window_close.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_analysis as aa  # noqa: E402
import sklib  # noqa: E402
import text_screen as ts  # noqa: E402
from test_reliability_soak import menu_shown  # noqa: E402

GONE_WITHIN_MS = 100
BREAK_MESSAGE = "Control-Break stisknut."
SWEEP_MS = 825


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def alive(pid):
    """The process runs (a zombie waiting for its parent counts as gone)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def close_and_time(sk, win, pid):
    """Sends the close request; milliseconds until the process is gone."""
    start = time.monotonic()
    sk.close_window(win)
    while alive(pid):
        if time.monotonic() - start > 5:
            raise sklib.TestFailure("still running 5 s after the close request")
        time.sleep(0.001)
    return (time.monotonic() - start) * 1000


def to_the_question_and_leave(sk, win):
    sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
    time.sleep(0.2)
    sk.key(win, "Escape")
    time.sleep(0.3)
    sk.key(win, "a")
    return time.monotonic()


def main(sk_path):
    results = sklib.Results()
    tmp = tempfile.mkdtemp(prefix="sk-close-")

    def in_the_menu():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.2)
            pid = sklib.wait_until(sk._sk_pid, 5, what="the pid of sk")
            took = close_and_time(sk, win, pid)
            code = sk.wait(timeout=5)
            text = sk.terminal()
            print("     gone %.0f ms after the close request" % took)
            expect(took <= GONE_WITHIN_MS, "gone only %.0f ms after the request" % took)
            expect(code == 0, "exit code %d" % code)
            expect(BREAK_MESSAGE not in text, "the terminal shows a break message:\n%s" % text)
            expect(sk.terminal_restored(), "the terminal's settings were not restored")

    results.check("in the menu: gone within 100 ms, code 0, no message, the terminal restored", in_the_menu)

    def during_a_tone():
        capture = os.path.join(tmp, "audio.raw")
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, audio_file=capture,
                                         args=["--console=terminal"]) as sk:
            win = sk.window(timeout=15)
            left = to_the_question_and_leave(sk, win)
            time.sleep(max(0.0, left + 0.3 - time.monotonic()))
            took = close_and_time(sk, win, sk.proc.pid)
            code = sk.wait(timeout=5)
            out = sk.stdout.decode("utf-8", "replace")
        print("     gone %.0f ms after the close request, %.0f ms into the sweep" % (took, 300))
        expect(took <= GONE_WITHIN_MS, "gone only %.0f ms after the request" % took)
        expect(code == 0, "exit code %d" % code)
        expect(BREAK_MESSAGE not in out, "stdout %r" % out)
        samples = aa.read_capture(capture)
        runs = aa.sounding_runs(samples)
        expect(runs, "nothing sounded: the sweep was not captured")
        sweep = aa.samples_to_ms(runs[-1][1] - runs[-1][0])
        after = aa.samples_to_ms(len(samples) - runs[-1][1])
        print("     the sweep sounded %.0f ms of its %d; the capture goes on %.0f ms after it" % (sweep, SWEEP_MS, after))
        expect(150 <= sweep <= SWEEP_MS - 200, "the sweep sounded %.0f ms" % sweep)

    results.check("during the closing sweep: gone within 100 ms, code 0, the sound stops", during_a_tone)

    def during_the_farewell_pause():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, stdin_closed=True, new_session=True) as sk:
            win = sk.window(timeout=15)
            left = to_the_question_and_leave(sk, win)
            # The band's first cell in light cyan: the farewell screen has come, its pause begun.
            sk.wait_for_screen(win, lambda s: ts.ink_at_cell(s, 1, 1, 11), timeout=5, what="the farewell screen")
            into_pause = time.monotonic() - left - SWEEP_MS / 1000.0
            took = close_and_time(sk, win, sk.proc.pid)
            code = sk.wait(timeout=5)
            out = sk.stdout.decode("utf-8", "replace")
        print("     gone %.0f ms after the close request, about %.0f ms into the pause" % (took, into_pause * 1000))
        expect(into_pause < 0.9, "the request came %.0f ms after the sweep, not in the pause" % (into_pause * 1000))
        expect(took <= GONE_WITHIN_MS, "gone only %.0f ms after the request" % took)
        expect(code == 0, "exit code %d" % code)
        expect(BREAK_MESSAGE not in out, "stdout %r" % out)

    results.check("during the farewell's pause, the window the console: gone within 100 ms, code 0",
                  during_the_farewell_pause)
    shutil.rmtree(tmp, ignore_errors=True)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
