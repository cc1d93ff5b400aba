#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Pause key in the real window under a window manager, with the sound captured:

- during a match at the slowest speed, Pause freezes the window: screenshots before and
  after several seconds of pause are the same, also after the window was covered and
  uncovered (it repaints) and after Alt+Enter to the whole screen and back;
- the speaker capture is silent for the whole pause, between the ticks' clicks before
  and after it;
- the key that ends the pause (the up arrow) is swallowed: the match goes on and the
  blue trail runs on along its row without turning;
- the window closed while paused ends the program, with exit code 0.

Usage: test_pause.py PATH-TO-SK. Exit status 0 when every check passed.
SK_E2E_KEEP_AUDIO=FILE keeps the capture of a failed run there."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audio_analysis as aa  # noqa: E402
import sklib  # noqa: E402
from test_match_keys import arena_drawn, blue_pixels, menu_stripes  # noqa: E402
from test_window_manager import WindowManager  # noqa: E402

SCREEN = (1024, 768)
PAUSE_SECONDS = 4.0
# At the slowest speed a tick clicks at 200 Hz for its 60 ms delay and the next tick
# starts its click at once, so play sounds without a break: a long silence between two
# stretches of clicking is the pause. The menu's beeps last 20 ms.
LONG_SILENCE_MS = 2500.0
PLAY_MS = 300.0
CLICK_HZ = 200.0


def same_picture(a, b):
    """Two screenshots of the window with the same pixels."""
    return (a.width, a.height) == (b.width, b.height) and a.image.data[a.image.offset:] == b.image.data[b.image.offset:]


def pause_silences(samples):
    """(start, end) in samples of each silence of LONG_SILENCE_MS or more between two
    stretches of clicking play."""
    runs = aa.sounding_runs(samples)
    found = []
    for (a0, a1), (b0, b1) in zip(runs, runs[1:]):
        if aa.samples_to_ms(b0 - a1) < LONG_SILENCE_MS:
            continue
        if aa.samples_to_ms(a1 - a0) >= PLAY_MS and aa.samples_to_ms(b1 - b0) >= PLAY_MS:
            found.append((a1, b0))
    return found


def main(sk_path):
    results = sklib.Results()
    tmp = tempfile.mkdtemp(prefix="sk-pause-")
    capture = os.path.join(tmp, "audio.raw")
    state = {}
    try:
        with sklib.Xvfb(*SCREEN) as x, WindowManager(x.display), \
                sklib.Sk(sk_path, x.display, tmux=True, audio_file=capture,
                         args=["--scale", "1"]) as sk:
            run_checks(results, x.display, sk, state)
        audio_checks(results, capture, state)
    except sklib.TestFailure as e:
        results.failed += 1
        print("FAIL setting up: %s" % e, flush=True)
    finally:
        keep = os.environ.get("SK_E2E_KEEP_AUDIO")
        if keep and results.failed and os.path.exists(capture):
            shutil.copy(capture, keep)
        shutil.rmtree(tmp, ignore_errors=True)
    return results.finish()


def run_checks(results, display, sk, state):
    win = sk.window(timeout=15)

    def match_at_slowest_speed():
        sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")
        # No obstacles (3 x "3"), no slowing points ("5"), the slowest speed (3 x "4"):
        # nothing may end the round while the test looks.
        for key in ["3"] * 3 + ["5"] + ["4"] * 3:
            time.sleep(0.25)  # keys that come during a menu beep are dropped
            sk.key(win, key)
        time.sleep(0.25)
        sk.key(win, "space")
        sk.wait_for_screen(win, arena_drawn, timeout=5, what="the medium arena")
        time.sleep(1.0)

    results.check("a match at the slowest speed, no obstacles, no slowing points", match_at_slowest_speed)

    def pause_freezes_the_window():
        sk.key(win, "Pause")
        time.sleep(0.4)
        before = sk.screenshot(win)
        state["before"] = before
        state["paused_at"] = time.monotonic()
        if not blue_pixels(before):
            raise sklib.TestFailure("no blue trail in the arena when paused")
        time.sleep(1.0)
        if not same_picture(before, sk.screenshot(win)):
            raise sklib.TestFailure("the window changed a second into the pause")

    results.check("Pause: the window stands still", pause_freezes_the_window)
    if "before" not in state:
        return
    before = state["before"]

    def repaints_while_paused():
        sklib.cover_window(display, win, 0.3)
        sk.wait_for_screen(win, lambda shot: same_picture(before, shot), timeout=3,
                           what="the uncovered window painted again as it was")

    results.check("paused, the window covered and uncovered is painted again as it was", repaints_while_paused)

    def fullscreen_while_paused():
        old = sklib.window_geometry(display, win)
        sk.key(win, "alt+Return")
        sklib.wait_until(lambda: sklib.window_geometry(display, win) == (0, 0) + SCREEN, 10, interval=0.05,
                         what="the window to cover the whole screen")
        # Scale 1 asked for holds in full screen too: the page in the middle of 1024 x 768.
        full = sk.wait_for_screen(win, lambda shot: shot.view == (192, 144, 640, 480) and shot.game_pixels()
                                  == before.game_pixels(), timeout=10, what="the paused page in the whole screen")
        sk.key(win, "alt+Return")
        sklib.wait_until(lambda: (sklib.window_geometry(display, win) or (0, 0, 0, 0))[2:] == old[2:], 10, interval=0.05,
                         what="the window to get its old size back")
        sk.wait_for_screen(win, lambda shot: same_picture(before, shot), timeout=5,
                           what="the paused page in the window again")
        print("     full screen %dx%d and back to %dx%d" % (full.width, full.height, old[2], old[3]))

    results.check("paused, Alt+Enter to the whole screen and back shows the same page", fullscreen_while_paused)

    def stands_still_for_seconds():
        left = PAUSE_SECONDS - (time.monotonic() - state["paused_at"])
        if left > 0:
            time.sleep(left)
        if not same_picture(before, sk.screenshot(win)):
            raise sklib.TestFailure("the window changed during the pause")
        state["pause_seconds"] = time.monotonic() - state["paused_at"] + 0.4

    results.check("%.0f seconds into the pause the window is still the same" % PAUSE_SECONDS,
                  stands_still_for_seconds)

    def ending_key_swallowed():
        trail = blue_pixels(before)
        row = min(y for _, y in trail)
        sk.key(win, "Up")  # would turn blue upwards if the game saw it
        time.sleep(1.0)
        after = blue_pixels(sk.screenshot(win))
        if not trail <= after:
            raise sklib.TestFailure("the trail lost pixels")
        grown = after - trail
        if len(grown) < 5:
            raise sklib.TestFailure("the match did not go on: %d new blue pixels" % len(grown))
        off_row = [p for p in grown if p[1] != row]
        if off_row:
            raise sklib.TestFailure("blue turned: new pixels off its row %d: %s" % (row, sorted(off_row)[:5]))
        print("     blue ran on %d pixels along row %d" % (len(grown), row))

    results.check("the key that ends the pause is swallowed: blue runs on straight", ending_key_swallowed)

    def close_while_paused():
        sk.key(win, "Pause")
        time.sleep(0.3)
        sk.close_window(win)
        code = sk.wait(timeout=10)
        if code != 0:
            raise sklib.TestFailure("exit code %d" % code)

    results.check("the window closed while paused ends the program with code 0", close_while_paused)


def audio_checks(results, capture, state):
    def silent_while_paused():
        if "pause_seconds" not in state:
            raise sklib.TestFailure("no pause to look for")
        samples = aa.read_capture(capture)
        found = pause_silences(samples)
        if len(found) != 1:
            raise sklib.TestFailure("%d long silences between clicks, expected the one pause: %s"
                                    % (len(found), [(round(aa.samples_to_ms(a)), round(aa.samples_to_ms(b)))
                                                    for a, b in found]))
        a, b = found[0]
        ramp = aa.ms_to_samples(2)  # the tone fades out and in again over 1 ms
        peak = max(abs(v) for v in samples[a + ramp:b - ramp])
        if peak != 0.0:
            raise sklib.TestFailure("the pause is not silent: peak %g" % peak)
        window = aa.ms_to_samples(50)
        for what, at in (("before", a - window), ("after", b)):
            hz = aa.frequency(samples, at, at + window)
            if hz is None or abs(hz - CLICK_HZ) > CLICK_HZ * 0.03:
                raise sklib.TestFailure("the sound %s the pause is %s Hz, not the tick's %g Hz click"
                                        % (what, hz, CLICK_HZ))
        length = aa.samples_to_ms(b - a) / 1000.0
        # The disk driver keeps to real time only roughly: the length is near the pause's.
        if not state["pause_seconds"] * 0.7 <= length <= state["pause_seconds"] * 1.3:
            raise sklib.TestFailure("silence of %.2f s for a pause of %.2f s" % (length, state["pause_seconds"]))
        print("     %.2f s of silence at %.2f s into the capture, for a pause of %.2f s"
              % (length, aa.samples_to_ms(a) / 1000.0, state["pause_seconds"]))

    results.check("the speaker is silent for the whole pause, clicking before and after", silent_while_paused)


if __name__ == "__main__":
    sklib.run_main(main)
