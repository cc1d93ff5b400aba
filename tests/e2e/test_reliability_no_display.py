#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""No display, and standard input not merely at its end but not open at all (and then
standard output not open either): the start-up failure still ends at once with exit
code 1 instead of waiting for a key that can never come. (test_no_display.py covers
stdin at its end and a terminal that sends one key.)

Usage: test_reliability_no_display.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

PROMPT = "Stisknete nejakou klavesu..."


def environment():
    env = dict(os.environ)
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TMUX", "TMUX_PANE"):
        env.pop(k, None)
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def run_closed(sk_path, redirections):
    """sk started by a shell with `redirections` (e.g. "<&-"); (exit code, output, seconds)."""
    start = time.monotonic()
    try:
        r = subprocess.run(["sh", "-c", 'exec "$0" ' + redirections, os.path.abspath(sk_path)], env=environment(),
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        raise sklib.TestFailure("sk did not end within 10 s")
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace"), time.monotonic() - start


def main(sk_path):
    results = sklib.Results()

    def stdin_not_open():
        code, out, took = run_closed(sk_path, "<&-")
        if code != 1:
            raise sklib.TestFailure("exit code %d, expected 1; output %r" % (code, out))
        if "Graficka chyba: " not in out or not out.endswith(PROMPT):
            raise sklib.TestFailure("no error line and key prompt in %r" % out)
        if took > 3:
            raise sklib.TestFailure("took %.1f s" % took)

    results.check("no display, stdin not open: error, prompt, exit code 1 at once", stdin_not_open)

    def stdin_and_stdout_not_open():
        code, out, took = run_closed(sk_path, "<&- >&-")
        if code != 1:
            raise sklib.TestFailure("exit code %d, expected 1; stderr %r" % (code, out))
        if took > 3:
            raise sklib.TestFailure("took %.1f s" % took)

    results.check("no display, stdin and stdout not open: exit code 1 at once", stdin_and_stdout_not_open)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
