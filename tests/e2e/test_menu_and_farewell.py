#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program under Xvfb in a terminal: the menu as drawn (stripes, title, labels,
the marked values, the controls block), a key moving a mark, and leaving through the
question, which leaves the farewell screen on the terminal and exit code 0.

Usage: test_menu_and_farewell.py PATH-TO-SK. Exit status 0 when every check passed."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sklib  # noqa: E402


def box_colours(shot, x, y, chars, size=1):
    """The colours other than black inside a text's cells (x, y, number of characters)."""
    seen = set()
    for gy in range(y, y + 8 * size):
        seen.update(shot.game_row(gy, x, x + 8 * size * chars - 1))
    seen.discard(0)
    return seen


def expect(cond, message):
    if not cond:
        raise sklib.TestFailure(message)


def speed_marked(shot, x, chars):
    return box_colours(shot, x, 208, chars) == {13}


def check_menu(shot):
    # Stripes: every third of the 16 lines from y 48 to 108 is white, the rest light blue.
    for r in range(12, 28):
        colour = 15 if r % 3 == 0 else 9
        for x in (0, 100, 600, 639):
            expect(shot.game_pixel(x, r * 4) == colour,
                   "stripe at y %d, x %d is %d, expected %d" % (r * 4, x, shot.game_pixel(x, r * 4), colour))
        expect(shot.game_pixel(0, r * 4 + 2) == 0, "between the stripes at y %d" % (r * 4 + 2))
    expect(box_colours(shot, 126, 60, 10, 5) >= {12}, "title in light red over the stripes")
    expect(12 in box_colours(shot, 126, 60, 10, 5) and 15 in box_colours(shot, 126, 60, 10, 5),
           "the title lies over the white stripes")
    for y, chars in ((148, 17), (168, 24), (188, 20), (208, 11), (228, 19)):
        expect(box_colours(shot, 120, y, chars) == {13}, "label at y %d in colour 13" % y)
    # Defaults: sound on, medium arena, medium obstacles, medium speed, slowing points on.
    marks = [((270, 148, 7), 13), ((336, 148, 7), 5),
             ((318, 168, 4), 5), ((360, 168, 7), 13), ((426, 168, 5), 5),
             ((288, 188, 5), 5), ((336, 188, 7), 13), ((396, 188, 5), 5), ((444, 188, 8), 5),
             ((216, 208, 7), 5), ((282, 208, 6), 5), ((336, 208, 7), 13), ((396, 208, 6), 5),
             ((456, 208, 8), 5),
             ((282, 228, 7), 13), ((348, 228, 7), 5)]
    for (x, y, chars), colour in marks:
        got = box_colours(shot, x, y, chars)
        expect(got == {colour}, "value at (%d, %d) shows %s, expected {%d}" % (x, y, sorted(got), colour))
    expect(box_colours(shot, 252, 268, 8, 2) == {13}, "OVLADANI")
    expect(box_colours(shot, 192, 300, 12) == {2}, "ZELENY HRAC: in green")
    expect(box_colours(shot, 342, 300, 11) == {3}, "MODRY HRAC: in cyan")
    for y in (316, 332, 348, 364):
        expect(box_colours(shot, 198, y, 11) == {15}, "green keys line at y %d" % y)
        expect(box_colours(shot, 348, y, 15) == {15}, "blue keys line at y %d" % y)
    expect(box_colours(shot, 18, 392, 75) == {14}, "the key line in yellow")
    expect(box_colours(shot, 102, 436, 19) == {9}, "the credit line in light blue")


def main(sk_path):
    results = sklib.Results()
    with sklib.Xvfb() as x, sklib.Sk(sk_path, x.display, tmux=True) as sk:
        state = {}

        def menu_drawn():
            win = sk.window(timeout=15)
            state["win"] = win
            shot = sk.wait_for_still_screen(win, lambda s: s.game_pixel(0, 48) == 15 and
                                            s.game_pixel(102, 436) != -1 and box_colours(s, 102, 436, 19) == {9},
                                            timeout=15, what="the menu")
            check_menu(shot)

        results.check("the menu as drawn: stripes, title, labels, marks, controls", menu_drawn)
        if "win" not in state:
            return results.finish()
        win = state["win"]

        def speed_key_moves_the_mark():
            sk.key(win, "4")
            shot = sk.wait_for_screen(win, lambda s: speed_marked(s, 396, 6), timeout=5,
                                      what="RYCHLA marked")
            expect(box_colours(shot, 336, 208, 7) == {5}, "STREDNI no longer marked")

        results.check('"4" moves the speed mark to RYCHLA', speed_key_moves_the_mark)

        def question_then_farewell():
            time.sleep(0.1)
            sk.key(win, "Escape")
            sk.wait_for_screen(win, lambda s: box_colours(s, 156, 148, 14, 3) == {14} and
                               box_colours(s, 246, 200, 5, 3) == {14}, timeout=5,
                               what="the question")
            sk.key(win, "a")
            code = sk.wait(timeout=10)
            expect(code == 0, "exit code %d, expected 0" % code)
            rows = sk.terminal().split("\n")
            band = "\u2591\u2592\u2593" * 27
            for r in range(12):
                offset = (r * 80) % 3
                expected = (band[offset:] + band)[:80]
                if 3 <= r <= 8:
                    expect(rows[r][:12] == expected[:12] and rows[r][67:80] == expected[67:80],
                           "row %d keeps the band around the line: %r" % (r + 1, rows[r]))
                else:
                    expect(rows[r][:80] == expected, "band row %d: %r" % (r + 1, rows[r]))
            expect(rows[3][12:67] == "                   STEZKOVKA+ v. 2.0                   ",
                   "title line: %r" % rows[3])
            expect(rows[8][12:67] == "        Hru muzete znovu spustit napsanim 'sk'         ",
                   "last line: %r" % rows[8])
            for r in range(4, 8):
                expect(rows[r][12:67].strip(), "closing note line %d is empty" % (r + 1))
            expect(all(not row.strip() for row in rows[12:25]), "rows 13 to 25 are empty")
            # The colour each line starts in: the escape sequence just before its text.
            coloured = sk.terminal(colours=True).split("\n")
            starts = []
            for r in range(3, 9):
                row = coloured[r]
                text_at = row.find(rows[r][12:67])
                expect(text_at > 0, "row %d: line not found in the coloured capture" % (r + 1))
                starts.append(row[row.rfind("\x1b[", 0, text_at):text_at])
            band_colour = coloured[0][:coloured[0].find("m") + 1]
            expect(len({starts[0], starts[1], starts[2], starts[5], band_colour}) == 5,
                   "title, first note line, yellow lines, last line and band differ in colour: %r"
                   % (starts + [band_colour]))
            expect(starts[2] == starts[3] == starts[4], "the three yellow lines share a colour")
            expect(sk.cursor() == (1, 15), "cursor at %s, expected (1, 15)" % (sk.cursor(),))

        results.check('Escape, "a": the farewell screen on the terminal, exit code 0', question_then_farewell)
    return results.finish()


if __name__ == "__main__":
    sklib.run_main(main)
