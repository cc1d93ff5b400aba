#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Watching a recording in the real window under Xvfb, with real keys (xdotool), the
position read from the window's title:

- the title says the match, the round, the game's time and the speed, and goes on as
  the recording plays; + and - change the speed it says, and the pace: at 1/4x the
  game's time goes on at a quarter of the clock's at most, at 16x 16 s pass in well
  under 4 s;
- PageDown goes to the next round, PageUp back to the one before, Home to the start,
  N to the next match, Right and Left 10 s of the game's time on and back;
- after seeks back and on, N past the last match ends on the recording's last screen,
  read back pixel for pixel: the very screen whose hash `sk --replay FILE --fast`
  prints; PageUp there goes back (a playback from the start) and on to the same end;
- Pause holds it (title and screen stay), a key lets it go on;
- --match 2 starts at match 2; a match the file does not hold is refused (exit 2);
- Escape ends the program with exit code 0.

Usage: test_replay_watch.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDING = os.path.join(HERE, "..", "replay", "golden", "v2", "two-humans.skr")
TITLE = re.compile(r"^STEZKOVKA\+ - (?:before the first match|match (\d+), (?:round (\d+)|over)), "
                   r"(\d+):(\d\d), (\S+)$")


class Position:
    def __init__(self, text):
        m = TITLE.match(text)
        if not m:
            raise sklib.TestFailure("the title is %r" % text)
        self.text = text
        self.match = int(m.group(1) or 0)
        self.round = int(m.group(2) or 0)
        self.seconds = int(m.group(3)) * 60 + int(m.group(4))
        self.speed = m.group(5)

    def __repr__(self):
        return repr(self.text)


def title(sk, win):
    r = subprocess.run(["xdotool", "getwindowname", str(win)], env=sk._x_env(), capture_output=True, text=True,
                       timeout=10)
    return Position(r.stdout.strip())


def until(sk, win, want, what, timeout=30):
    """The title until `want(position)`; the position that matched."""
    seen = []

    def look():
        p = title(sk, win)
        if not seen or seen[-1].text != p.text:
            seen.append(p)
        return p if want(p) else None
    try:
        return sklib.wait_until(look, timeout, interval=0.05, what=what)
    except sklib.TestFailure:
        raise sklib.TestFailure("%s: the title went %s" % (what, seen[-6:]))


def fast_screen(sk_path):
    r = subprocess.run([sk_path, "--replay", RECORDING, "--fast"], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise sklib.TestFailure("--fast: exit %d: %s" % (r.returncode, r.stderr))
    lines = [l for l in r.stdout.splitlines() if l.startswith("screen ")]
    if not lines:
        raise sklib.TestFailure("--fast printed no screen: %s" % r.stdout)
    return lines[-1].split()[1]


def main(sk_path):
    results = sklib.Results()
    state = {}

    def the_last_screen_of_fast():
        state["end"] = fast_screen(sk_path)

    def keys_move_about_and_the_title_follows():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", RECORDING]) as sk:
            win = sk.window(timeout=15, title="^STEZKOVKA")
            first = until(sk, win, lambda p: p.match == 1 and p.round >= 1, "match 1 begins")
            if first.speed != "1x":
                raise sklib.TestFailure("the speed at the start: %r" % first)
            # Play really goes on: the game's time in the title grows at 1x.
            until(sk, win, lambda p: p.seconds >= first.seconds + 2, "the game's time goes on")
            sk.key(win, "plus", "plus")
            until(sk, win, lambda p: p.speed == "4x", "+ twice: 4x")
            sk.key(win, "minus")
            at = until(sk, win, lambda p: p.speed == "2x", "- once: 2x")
            sk.key(win, "Next")
            at = until(sk, win, lambda p: p.match == 1 and p.round == at.round + 1, "PageDown: the next round")
            sk.key(win, "Next")
            at = until(sk, win, lambda p: p.round == at.round + 1, "PageDown: the next round again")
            sk.key(win, "Prior")
            at = until(sk, win, lambda p: p.round == at.round - 1, "PageUp: the round before (back)")
            sk.key(win, "Right")
            before = at.seconds
            at = until(sk, win, lambda p: p.seconds >= before + 10, "Right: 10 s on")
            sk.key(win, "Left")
            back_from = at.seconds
            at = until(sk, win, lambda p: back_from - 10 <= p.seconds < back_from, "Left: 10 s back")
            sk.key(win, "Home")
            at = until(sk, win, lambda p: p.seconds < 3, "Home: the start")
            sk.key(win, "n")
            at = until(sk, win, lambda p: p.match == 1, "N: match 1")
            sk.key(win, "n")
            at = until(sk, win, lambda p: p.match == 2, "N: match 2")
            # Past the last match: the recording's end, held.
            sk.key(win, "n")
            end = "end" in state and state["end"]
            shot = sk.wait_for_screen(win, lambda s: sklib.page_hash(s) == end, timeout=30,
                                      what="the recording's last screen")
            time.sleep(1.0)
            if sklib.page_hash(sk.screenshot(win)) != end or not sk.running():
                raise sklib.TestFailure("the last screen did not stay")
            at_end = title(sk, win)
            # Back from the end: played from the start again, then on to the same end.
            sk.key(win, "plus", "plus", "plus")
            sk.key(win, "Prior")
            until(sk, win, lambda p: (p.match, p.round) < (at_end.match, at_end.round) or p.seconds < at_end.seconds,
                  "PageUp at the end goes back")
            sk.wait_for_screen(win, lambda s: sklib.page_hash(s) == end, timeout=60, what="the same last screen again")
            del shot
            sk.key(win, "Escape")
            code = sk.wait(timeout=10)
            if code != 0:
                raise sklib.TestFailure("exit code %d after Escape" % code)

    def the_speed_sets_the_pace():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", RECORDING]) as sk:
            win = sk.window(timeout=15, title="^STEZKOVKA")
            until(sk, win, lambda p: p.match == 1 and p.round >= 1, "match 1 begins")
            sk.key(win, "minus", "minus")
            start = until(sk, win, lambda p: p.speed == "1/4x", "- twice: 1/4x")
            began = time.monotonic()
            time.sleep(4.5)
            slow = title(sk, win)
            # A quarter of the pace at most: the game's time can only lag behind it.
            wall = time.monotonic() - began
            slow_seconds = slow.seconds - start.seconds
            if slow_seconds > wall / 4 + 1:
                raise sklib.TestFailure("at 1/4x the game's time went from %r to %r in %.1f s" % (start, slow, wall))
            slow_wall = wall
            sk.key(win, *["plus"] * 6)
            start = until(sk, win, lambda p: p.speed == "16x", "+ six times: 16x")
            began = time.monotonic()
            fast = until(sk, win, lambda p: p.seconds >= start.seconds + 16, "16 s of the game's time at 16x")
            wall = time.monotonic() - began
            # A loaded machine may lag behind the pace, not by four times.
            if wall > 4.0:
                raise sklib.TestFailure("at 16x 16 s of the game's time took %.1f s (%r to %r)" % (wall, start, fast))
            print("     1/4x: %d s of the game's time in %.1f s; 16x: 16 s in %.2f s" % (slow_seconds, slow_wall, wall),
                  flush=True)
            sk.key(win, "Escape")
            sk.wait(timeout=10)

    def pause_holds_it():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False, args=["--replay", RECORDING]) as sk:
            win = sk.window(timeout=15, title="^STEZKOVKA")
            until(sk, win, lambda p: p.match == 1 and p.round >= 1, "match 1 begins")
            sk.key(win, "Pause")
            time.sleep(0.5)
            held = title(sk, win)
            screen = sklib.page_hash(sk.screenshot(win))
            time.sleep(2.5)
            if title(sk, win).text != held.text or sklib.page_hash(sk.screenshot(win)) != screen:
                raise sklib.TestFailure("the playback went on in the pause: %r, then %r" % (held, title(sk, win)))
            sk.key(win, "space")  # ends the pause, and is swallowed
            until(sk, win, lambda p: p.seconds > held.seconds, "the playback goes on after the pause")
            sk.key(win, "Escape")
            sk.wait(timeout=10)

    def match_2_first():
        with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=False,
                                         args=["--replay", RECORDING, "--match", "2"]) as sk:
            win = sk.window(timeout=15, title="^STEZKOVKA")
            at = until(sk, win, lambda p: p.match >= 1, "a match")
            if at.match != 2:
                raise sklib.TestFailure("--match 2 shows %r first" % at)
            sk.key(win, "Escape")
            sk.wait(timeout=10)
        r = subprocess.run([sk_path, "--replay", RECORDING, "--match", "3"], capture_output=True, text=True,
                           timeout=30, env=dict(os.environ, DISPLAY=""))
        if r.returncode != 2 or "holds 2 matches" not in r.stderr:
            raise sklib.TestFailure("--match 3 of 2: exit %d, %r" % (r.returncode, r.stderr))

    results.check("--fast's last screen", the_last_screen_of_fast)
    if "end" in state:
        results.check("the watching keys move about and the title follows", keys_move_about_and_the_title_follows)
    results.check("the speed sets the pace", the_speed_sets_the_pace)
    results.check("Pause holds the playback, a key goes on", pause_holds_it)
    results.check("--match 2 starts at match 2, --match 3 of 2 is refused", match_2_first)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
