#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb with French (AZERTY) and Czech (QWERTZ) keyboard layouts
set in the X server: keys count by their place, as a US keyboard has them.

- French: the keys that type & and e-acute (the places of 1 and 2) step the menu's sound
  and arena size without Shift;
- Czech, switched while the game runs: the keys that type + and e-caron do the same;
- French again: at the question the key labelled A (the place of a US Q) stays, the key
  labelled Q (the place of a US A) answers "a" and the program ends with code 0.

Usage: test_keyboard_layouts.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_match_keys import menu_stripes  # noqa: E402

# Menu rows at 640 x 480: (y, x of each value text); the current one is in colour 13.
SOUND_ROW = (148, {"ZAPNUTE": 270, "VYPNUTE": 336})
ARENA_ROW = (168, {"MALA": 318, "STREDNI": 360, "VELKA": 426})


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


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x:
        set_layout(x.display, "fr")
        with sklib.Sk(sk_path, x.display, tmux=True) as sk:
            win = sk.window(timeout=15)
            sk.wait_for_screen(win, menu_stripes, timeout=15, what="the menu")

            def press_and_see(key, row, value):
                time.sleep(0.3)  # keys that come during a menu beep are dropped
                sk.key(win, key)
                sk.wait_for_screen(win, lambda s: marked(s, row) == value, timeout=5,
                                   what="%s marked after the key %s" % (value, key))

            def french_number_row():
                press_and_see("ampersand", SOUND_ROW, "VYPNUTE")
                press_and_see("eacute", ARENA_ROW, "VELKA")

            results.check("AZERTY: & and e-acute (the places of 1 and 2) step sound and arena size",
                          french_number_row)

            def czech_number_row():
                set_layout(x.display, "cz")
                time.sleep(0.3)
                press_and_see("plus", SOUND_ROW, "ZAPNUTE")
                press_and_see("ecaron", ARENA_ROW, "MALA")

            results.check("QWERTZ, switched in play: + and e-caron step sound and arena size", czech_number_row)

            def question_by_place():
                set_layout(x.display, "fr")
                for answer, leaves in (("a", False), ("q", True)):
                    time.sleep(0.3)
                    sk.key(win, "Escape")
                    sk.wait_for_screen(win, question_shown, timeout=5, what="the question")
                    time.sleep(0.1)
                    sk.key(win, answer)
                    if leaves:
                        code = sk.wait(timeout=10)
                        if code != 0:
                            raise sklib.TestFailure("exit code %d after the key labelled Q" % code)
                    else:
                        sk.wait_for_screen(win, menu_stripes, timeout=5,
                                           what="the menu again after the key labelled A")

            results.check("AZERTY question: the key labelled A stays, the one labelled Q (US A) quits",
                          question_by_place)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
