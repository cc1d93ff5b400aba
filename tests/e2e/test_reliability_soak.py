#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb left running a demonstration at the fastest speed for
SK_SOAK_SECONDS (default 180): every finished match is answered with a key and a new one
started, the resident memory is sampled every few seconds and must stay flat after a
warm-up, and at the end Ctrl+C in the window ends it with exit code 0 and the Ctrl-Break
message on the terminal.

Usage: test_reliability_soak.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

BREAK_MESSAGE = "Control-Break stisknut.  Program je prerusen..."
WARM_UP_S = 20
SAMPLE_EVERY_S = 3
GROWTH_LIMIT_KIB = 2048


def menu_shown(shot):
    return bool({9, 15} & set(shot.game_row(48)))


def demo_marker(shot):
    """ "D E M O" under the scoreboard, in yellow."""
    return shot.count(14, 288, 404, 288 + 7 * 8 - 1, 411) > 0


def winner_shown(shot):
    """The yellow bands of the winner's screen."""
    return shot.game_row(172, 0, 63).count(14) > 10 and shot.game_row(232, 0, 63).count(14) > 10


def start_demonstration(sk, win):
    """From the menu with the defaults: Enter three times (the demonstration), "4" twice
    (speed 5, "BLESKOVA"), space. Returns when the match is on the screen."""
    sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
    for key in ["Return"] * 3 + ["4"] * 2:
        time.sleep(0.25)  # keys that come during a menu beep are dropped
        sk.key(win, key)
    time.sleep(0.3)
    shot = sk.screenshot(win)
    # The mark on "BLESKOVA" and "POCITAC" at the head of both columns of the controls block.
    if shot.count(13, 456, 208, 456 + 8 * 8 - 1, 215) == 0:
        raise sklib.TestFailure("the speed mark is not on BLESKOVA")
    if shot.count(15, 198, 316, 198 + 55, 323) == 0 or shot.count(15, 348, 316, 348 + 55, 323) == 0:
        raise sklib.TestFailure("the controls block does not show the computer for both players")
    sk.key(win, "space")
    sk.wait_for_screen(win, demo_marker, timeout=5, what="the demonstration's scoreboard")


def trail_pixels(shot):
    """Green and blue pixels in the inside of the medium arena."""
    return sum(1 for y in range(102, 279) for c in shot.game_row(y, 98, 532) if c in (2, 3))


def vm_rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise sklib.TestFailure("no VmRSS for pid %d" % pid)


def main(sk_path):
    seconds = float(os.environ.get("SK_SOAK_SECONDS", "180"))
    results = sklib.Results()
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        win = sk.window(timeout=15)
        state = {}

        def demonstration_starts():
            start_demonstration(sk, win)
            state["pid"] = sklib.wait_until(sk._sk_pid, 5, what="the pid of sk")

        results.check("the demonstration starts at speed 5", demonstration_starts)

        def memory_flat():
            if "pid" not in state:
                raise sklib.TestFailure("no demonstration running")
            pid = state["pid"]
            start = time.monotonic()
            samples = []  # (seconds since start, VmRSS KiB)
            matches = 1
            busy = 0  # samples that found the match still in play
            while time.monotonic() - start < seconds:
                if not sk.running():
                    raise sklib.TestFailure("sk ended by itself after %.0f s" % (time.monotonic() - start))
                samples.append((time.monotonic() - start, vm_rss_kib(pid)))
                shot = sk.screenshot(win)
                if winner_shown(shot):
                    sk.key(win, "space")  # any key leaves the winner's screen for the menu
                elif menu_shown(shot):
                    sk.key(win, "space")  # the settings stay: the next demonstration
                    matches += 1
                elif trail_pixels(shot) > 0:
                    busy += 1
                time.sleep(SAMPLE_EVERY_S)
            samples.append((time.monotonic() - start, vm_rss_kib(pid)))
            later = [kib for t, kib in samples if t >= WARM_UP_S]
            if len(later) < 2:
                raise sklib.TestFailure("too few samples after the warm-up: %s" % samples)
            base = later[0]
            growth = max(later) - base
            state["rss"] = (samples[0][1], base, samples[-1][1])
            print("     %.0f s, %d matches started, %d samples in play; VmRSS %d KiB at start, %d KiB at %d s, "
                  "%d KiB at the end, most %d KiB" % (samples[-1][0], matches, busy, samples[0][1], base,
                                                      WARM_UP_S, samples[-1][1], max(later)))
            if busy == 0:
                raise sklib.TestFailure("no sample found a match in play")
            if growth >= GROWTH_LIMIT_KIB:
                raise sklib.TestFailure("VmRSS grew by %d KiB after the warm-up: %s" % (growth, samples))

        results.check("resident memory stays flat through the demonstration", memory_flat)

        def ctrl_c_ends():
            sk.key(win, "ctrl+c")
            code = sk.wait(timeout=10)
            if code != 0:
                raise sklib.TestFailure("exit code %d, expected 0" % code)
            text = sk.terminal()
            if BREAK_MESSAGE not in text:
                raise sklib.TestFailure("break message missing; terminal shows:\n%s" % text)

        results.check("Ctrl+C in the window ends the long run: exit code 0, the break message", ctrl_c_ends)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
