#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb with French (AZERTY), Czech and German (QWERTZ) keyboard
layouts set in the X server, switched while the game runs: keys count as labelled.

For each layout:
- the menu's digits: the number row's keys step the sound setting without Shift, and
  with Shift too where the layout types its digits with Shift (French, Czech);
- green's keys: in a match the key labelled A turns green down (on AZERTY it is in the
  place of a US Q, which would turn it up);
- the question: the key labelled Q answers "stay"; at the end, on AZERTY, the key
  labelled A answers "a" and the program ends with code 0.

Usage: test_keyboard_layouts.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_match_keys import BOTTOM, LEFT, RIGHT, TOP, arena_drawn, menu_stripes  # noqa: E402

# Menu rows at 640 x 480: (y, x of each value text); the current one is in colour 13.
SOUND_ROW = (148, {"ZAPNUTE": 270, "VYPNUTE": 336})

# Per layout: the xdotool key names that type the number row's first key without and
# with Shift, and whether that key gives the digit both ways (digits on Shift's level).
LAYOUTS = [
    ("fr", ["ampersand", "1"]),   # & plain, 1 with Shift
    ("cz", ["plus", "1"]),        # + plain, 1 with Shift
    ("de", ["1"]),                # 1 plain; Shift gives !, which the menu does not take
]


def marked(shot, row):
    """The value text of a menu row drawn in colour 13."""
    y, texts = row
    found = [name for name, x in texts.items() if shot.count(13, x, y, x + 8 * len(name) - 1, y + 7) > 0]
    return found[0] if len(found) == 1 else None


def question_shown(shot):
    return shot.count(14, 156, 148, 156 + 24 * 14 - 1, 148 + 23) > 0


def set_layout(display, layout):
    subprocess.run(["setxkbmap", "-display", display, "-layout", layout], check=True, timeout=10,
                   capture_output=True)


def green_pixels(shot):
    found = set()
    for y in range(TOP + 2, BOTTOM - 1):
        for i, c in enumerate(shot.game_row(y, LEFT + 2, RIGHT - 2)):
            if c == 2:
                found.add((LEFT + 2 + i, y))
    return found


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x:
        set_layout(x.display, "us")
        with sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")
            # The slowest speed (3 -> 4 -> 5 -> 1), so that nobody crashes while green turns.
            for _ in range(3):
                time.sleep(0.3)
                sk.key(win, "4")
            sound = ["ZAPNUTE"]

            def sound_steps(key):
                time.sleep(0.3)  # keys that come during a menu beep are dropped
                sk.key(win, key)
                sound[0] = "VYPNUTE" if sound[0] == "ZAPNUTE" else "ZAPNUTE"
                sk.wait_for_screen(win, lambda s: marked(s, SOUND_ROW) == sound[0], timeout=5,
                                   what="sound %s after the key %s" % (sound[0], key))

            def green_turns_down(key):
                time.sleep(0.3)
                sk.key(win, "space")
                sk.wait_for_screen(win, arena_drawn, timeout=5, what="the arena")
                time.sleep(0.8)
                before = green_pixels(sk.screenshot(win))
                if len(before) < 5 or len({y for _, y in before}) != 1:
                    raise sklib.TestFailure("green did not run along one row before the key: %d pixels"
                                            % len(before))
                row = next(iter(before))[1]
                sk.key(win, key)
                time.sleep(0.8)
                new = green_pixels(sk.screenshot(win)) - before
                below = [p for p in new if p[1] > row]
                above = [p for p in new if p[1] < row]
                if len(below) < 5 or above:
                    raise sklib.TestFailure("after %s green went %d pixels below its row %d and %d above"
                                            % (key, len(below), row, len(above)))
                time.sleep(0.2)
                sk.key(win, "Escape")
                sk.wait_for_screen(win, menu_stripes, timeout=5, what="the menu after Escape")

            def question_stays(key):
                time.sleep(0.3)
                sk.key(win, "Escape")
                sk.wait_for_screen(win, question_shown, timeout=5, what="the question")
                time.sleep(0.1)
                sk.key(win, key)
                sk.wait_for_screen(win, menu_stripes, timeout=5, what="the menu again after %s" % key)

            for layout, number_keys in LAYOUTS:
                set_layout(x.display, layout)
                time.sleep(0.3)
                results.check("%s: the number row's first key (%s) steps the sound" % (layout, ", ".join(number_keys)),
                              lambda: [sound_steps(k) for k in number_keys])
                results.check("%s: the key labelled A turns green down" % layout,
                              lambda: green_turns_down("a"))
                results.check("%s: at the question the key labelled Q stays" % layout,
                              lambda: question_stays("q"))

            def question_answered():
                set_layout(x.display, "fr")
                time.sleep(0.3)
                sk.key(win, "Escape")
                sk.wait_for_screen(win, question_shown, timeout=5, what="the question")
                time.sleep(0.1)
                sk.key(win, "a")
                code = sk.wait(timeout=10)
                if code != 0:
                    raise sklib.TestFailure("exit code %d after the key labelled A" % code)

            results.check("fr: at the question the key labelled A (place of a US Q) quits", question_answered)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
