#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The game's texts in English, in the real program:

- `language = en` in sk.conf: the menu's sound row shows ON in the mark's colour where
  the Czech ZAPNUTE stands, the question is answered with "a" as ever, and the farewell
  screen on the terminal is English, in the Czech one's place;
- `--language cs` on the command line wins over the file: the farewell is Czech again.

Usage: test_language.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402
from test_match_keys import menu_stripes  # noqa: E402

SOUND_ROW_Y, SOUND_VALUE_X = 148, 270  # the first value of the sound row at 640 x 480


def mark_width(shot):
    """How many columns of the sound row's first value carry the mark's colour 13."""
    return sum(1 for x in range(SOUND_VALUE_X, SOUND_VALUE_X + 8 * 7)
               if shot.count(13, x, SOUND_ROW_Y, x, SOUND_ROW_Y + 7) > 0)


def question_shown(shot):
    return shot.count(14, 156, 148, 156 + 24 * 14 - 1, 148 + 23) > 0


def play_to_farewell(sk_path, display, config_home, args):
    """The menu's mark width, and the farewell's lines, of one run."""
    with sklib.Sk(sk_path, display, tmux=True, env={"XDG_CONFIG_HOME": config_home}, args=args) as sk:
        win = sk.window(timeout=15)
        shot = sk.wait_for_screen(win, lambda s: menu_stripes(s) and mark_width(s) > 0, timeout=15,
                                  what="the menu")
        width = mark_width(shot)
        time.sleep(0.3)
        sk.key(win, "Escape")
        sk.wait_for_screen(win, question_shown, timeout=5, what="the question")
        time.sleep(0.1)
        sk.key(win, "a")
        code = sk.wait(timeout=10)
        if code != 0:
            raise sklib.TestFailure("exit code %d after the question's a" % code)
        rows = sk.terminal().split("\n")
        return width, [rows[r][12:67] for r in range(3, 9)]


def main(sk_path):
    results = sklib.Results()
    config_home = tempfile.mkdtemp(prefix="sk-language-")
    os.makedirs(os.path.join(config_home, "stezkovka"))
    with open(os.path.join(config_home, "stezkovka", "sk.conf"), "w") as f:
        f.write("language = en\n")
    with sklib.Xvfb() as x:
        def english_from_the_file():
            width, lines = play_to_farewell(sk_path, x.display, config_home, [])
            # ON is two glyphs wide where ZAPNUTE is seven.
            if not 8 <= width <= 16:
                raise sklib.TestFailure("the marked sound value is %d columns wide, not ON's" % width)
            if lines[1] != "           Thank you for playing STEZKOVKA+.           ":
                raise sklib.TestFailure("farewell line 2: %r" % lines[1])
            if lines[0] != "                   STEZKOVKA+ v. 2.0                   ":
                raise sklib.TestFailure("farewell title: %r" % lines[0])

        results.check("language = en: the menu says ON, the farewell is English in its place",
                      english_from_the_file)

        def command_line_wins():
            width, lines = play_to_farewell(sk_path, x.display, config_home, ["--language", "cs"])
            if width < 40:
                raise sklib.TestFailure("the marked sound value is %d columns wide, not ZAPNUTE's" % width)
            if lines[1] != "       Dekujeme, ze jste si zahrali STEZKOVKU+.        ":
                raise sklib.TestFailure("farewell line 2: %r" % lines[1])

        results.check("--language cs wins over the file: Czech as ever", command_line_wins)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
