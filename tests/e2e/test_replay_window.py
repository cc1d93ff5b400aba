#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Record and replay with the real program under Xvfb.

A short match at the fastest speed is played in the window with `sk --record FILE`,
with real key events, until the winner's screen; the program is then ended by SIGTERM
while it waits for a key. `sk --replay FILE` plays the file back in a new window: it
passes through the same arenas at the crash tones and ends on the same screen, read
back pixel for pixel, which stays until Escape. `sk --replay FILE --fast` gives the
match's outcome and the hash of that very screen. A recording whose window is closed in
the middle of a match plays back to that point.

Usage: test_replay_window.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

# A playback's window says where it is after the game's name.
REPLAY_TITLE = "^STEZKOVKA\\+ - "

BAND_Y = 172  # the winner's screen: the upper band of shade characters in colour 14


def menu_shown(shot):
    return {9, 15} & set(shot.game_row(48))


def winner_shown(shot):
    return shot.game_row(BAND_Y, 0, 320).count(14) > 100


def arena_still(shot):
    """An arena with trails in it (a crash tone holds it still for 400 ms)."""
    return shot.game_pixel(100, 100) == 15 and shot.count(2, 96, 100, 534, 280) + shot.count(3, 96, 100, 534, 280) > 60


def raw(shot):
    return bytes(shot.image.data[shot.image.offset:])


def watch(sk, win, done, timeout):
    """Screenshots until `done(shot)`: the shot that ended it, and the arenas that stood
    still between two shots (raw window contents)."""
    stills = []
    last = None
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            shot = sk.screenshot(win)
        except sklib.TestFailure:
            time.sleep(0.05)
            continue
        if done(shot):
            return shot, stills
        data = raw(shot)
        if last is not None and data == last and arena_still(shot) and data not in stills:
            stills.append(data)
        last = data
    raise sklib.TestFailure("timed out after %d s" % timeout)


def main(sk_path):
    results = sklib.Results()
    tmp = tempfile.mkdtemp(prefix="sk-replay-e2e-")
    recording = os.path.join(tmp, "match.skr")
    state = {}

    def record_a_match():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, args=["--record", recording]) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            for key in ("4", "4", "space"):  # the fastest speed, then the match
                time.sleep(0.25)
                sk.key(win, key)
            time.sleep(0.3)
            for key in ("Up", "q", "Left", "a", "Down", "x"):
                sk.key(win, key)
                time.sleep(0.15)
            shot, stills = watch(sk, win, winner_shown, 90)
            time.sleep(3)  # the winner's screen stands; the game waits for a key
            state["final"] = sk.screenshot(win)
            state["stills"] = stills
            sk.signal(signal.SIGTERM)
            sk.wait(timeout=10)
        if os.path.getsize(recording) > 8192:
            raise sklib.TestFailure("the recording of one match is %d bytes" % os.path.getsize(recording))

    def fast_gives_the_outcome_and_the_screen():
        r = subprocess.run([sk_path, "--replay", recording, "--fast"], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise sklib.TestFailure("exit %d: %s" % (r.returncode, r.stderr))
        lines = r.stdout.splitlines()
        if not lines[0].startswith("match 1: green ") or ", won," not in lines[0]:
            raise sklib.TestFailure("no won match: %s" % r.stdout)
        if "ended by a signal" not in r.stdout:
            raise sklib.TestFailure("the end is not the signal: %s" % r.stdout)
        want = sklib.page_hash(state["final"])
        if "screen %s" % want not in lines:
            raise sklib.TestFailure("the window's last screen hashes to %s, --fast says: %s" % (want, r.stdout))

    def replay_ends_on_the_same_screen():
        final = raw(state["final"])
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", recording]) as sk:
            win = sk.window(timeout=15, title=REPLAY_TITLE)
            shot, stills = watch(sk, win, lambda s: raw(s) == final, 90)
            time.sleep(3)  # past the winner's screen's 2000 ms, to where the recording ends
            if raw(sk.screenshot(win)) != final:
                raise sklib.TestFailure("the last screen did not stay")
            if not sk.running():
                raise sklib.TestFailure("the playback ended before Escape")
            common = [s for s in stills if s in state["stills"]]
            if state["stills"] and stills and not common:
                raise sklib.TestFailure("none of the %d arenas seen still in the playback was seen in the recording"
                                        " (%d there)" % (len(stills), len(state["stills"])))
            print("     %d arenas seen still in both runs" % len(common), flush=True)
            sk.key(win, "Escape")
            code = sk.wait(timeout=10)
            if code != 0:
                raise sklib.TestFailure("exit code %d after Escape" % code)
            if b"ended by a signal" not in sk.stderr:
                raise sklib.TestFailure("no word of the end: %r" % sk.stderr)

    def window_closed_mid_match_plays_to_there():
        cut = os.path.join(tmp, "closed.skr")
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, args=["--record", cut]) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_shown, timeout=15, what="the menu")
            time.sleep(0.25)
            sk.key(win, "space")
            time.sleep(1.0)
            sk.close_window(win)
            sk.wait(timeout=10)
        r = subprocess.run([sk_path, "--replay", cut, "--fast"], capture_output=True, text=True, timeout=60)
        if r.returncode != 0 or "match 1: stopped in play after" not in r.stdout or \
                "ended by closing the window, in match 1 at tick" not in r.stdout:
            raise sklib.TestFailure("exit %d: %s %s" % (r.returncode, r.stdout, r.stderr))

    results.check("a match recorded in the window", record_a_match)
    if "final" in state:
        results.check("--fast gives the outcome and the window's last screen", fast_gives_the_outcome_and_the_screen)
        results.check("the playback in the window ends on the same screen", replay_ends_on_the_same_screen)
    results.check("a window closed in a match plays back to there", window_closed_mid_match_plays_to_there)
    if os.environ.get("SK_KEEP_RECORDING"):
        import shutil
        shutil.copy(recording, os.environ["SK_KEEP_RECORDING"])
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
