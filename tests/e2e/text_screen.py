# SPDX-License-Identifier: GPL-2.0-or-later
"""The 80 x 25 colour text mode as the window must show it when it is the text console:
cells of 8 x 16 pixels, each glyph in its colour on black, the cursor two lines (13 and
14) of its cell in that cell's colour. The glyphs are read from the game's own font table
(src/pc/font_cp437.cpp), the one the PC's text mode stands for.

    screen = TextScreen()
    screen.put(1, 2, "Loading Stezkovka+....", 7)
    screen.cursor = (23, 2)
    problem = screen.problem(shot)   # None when the window shows exactly this
"""

import os
import re

import sklib

FONT_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "pc",
                           "font_cp437.cpp")
COLS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16
CURSOR_LINES = (13, 14)
_font = None


def font_8x16():
    """The 256 glyphs of 16 rows, each row a byte with bit 7 the leftmost pixel."""
    global _font
    if _font is None:
        text = open(FONT_SOURCE).read()
        table = text[text.index("font_8x16[256][16] = {"):]
        rows = re.findall(r"\{((?:0x[0-9A-Fa-f]{2},?\s*){16})\}", table)[:256]
        _font = [[int(v, 16) for v in re.findall(r"0x[0-9A-Fa-f]{2}", r)] for r in rows]
        if len(_font) != 256:
            raise sklib.TestFailure("found %d glyphs in %s" % (len(_font), FONT_SOURCE))
    return _font


def shot_of_text(shot):
    """A screenshot read as a 640 x 400 text-mode page (stretched into the same 4:3 box)."""
    return sklib.Screenshot(shot.image, page_height=ROWS * CELL_H)


def ink_at_cell(shot, col, row, colour):
    """Some pixel of text cell (col, row) has `colour`: a quick look, before a full one."""
    text = shot_of_text(shot)
    return any(text.game_pixel((col - 1) * CELL_W + x, (row - 1) * CELL_H + y) == colour
               for y in range(2, 14, 2) for x in range(CELL_W))


class TextScreen:
    def __init__(self):
        self.cells = [[(0x20, 7)] * COLS for _ in range(ROWS)]
        self.cursor = (1, 1)

    def put(self, col, row, text, colour):
        """Text at (col, row), counted from 1, wrapping after column 80 as cprintf does."""
        for ch in text.encode("latin-1") if isinstance(text, str) else text:
            self.cells[row - 1][col - 1] = (ch, colour)
            col += 1
            if col > COLS:
                col, row = 1, row + 1

    def pixel(self, x, y, cursor_on):
        col, row = x // CELL_W + 1, y // CELL_H + 1
        ch, colour = self.cells[row - 1][col - 1]
        if cursor_on and (col, row) == self.cursor and y % CELL_H in CURSOR_LINES:
            return colour
        return colour if font_8x16()[ch][y % CELL_H] & (0x80 >> (x % CELL_W)) else 0

    def cursor_state(self, shot):
        """True/False: the cursor's two lines on or off in the shot; None if neither."""
        text = shot_of_text(shot)
        col, row = self.cursor
        on = off = True
        for line in CURSOR_LINES:
            y = (row - 1) * CELL_H + line
            for x in range((col - 1) * CELL_W, col * CELL_W):
                got = text.game_pixel(x, y)
                on = on and got == self.pixel(x, y, True)
                off = off and got == self.pixel(x, y, False)
        return True if on else False if off else None

    def problem(self, shot):
        """None when every pixel of the window's text page is as this screen says (the
        cursor on or off) and the bars around it are black; else the first difference."""
        text = shot_of_text(shot)
        cursor = self.cursor_state(shot)
        if cursor is None:
            return "the cursor cell %s is neither on nor off" % (self.cursor,)
        for y in range(ROWS * CELL_H):
            for x in range(COLS * CELL_W):
                want = self.pixel(x, y, cursor)
                got = text.game_pixel(x, y)
                if got != want:
                    ch, colour = self.cells[y // CELL_H][x // CELL_W]
                    return ("pixel (%d, %d) of cell (%d, %d) %r in colour %d is %d, expected %d"
                            % (x, y, x // CELL_W + 1, y // CELL_H + 1, chr(ch), colour, got, want))
        if not shot.bars_black():
            return "something outside the page's box is not black"
        return None


BAND = bytes(0xB0 + i % 3 for i in range(960))
FAREWELL_LINES = [
    (9, "                   STEZKOVKA+ v. 2.0                   "),
    (12, "       Dekujeme, ze jste si zahrali STEZKOVKU+.        "),
    (14, "       Hru muzete volne sirit a davat kamaradum,       "),
    (14, "        jen ji prosim nemente a sirte ji celou.        "),
    (14, "   Napady a pripominky k dalsi verzi autori uvitaji.   "),
    (10, "        Hru muzete znovu spustit napsanim 'sk'         "),
]


def farewell():
    """The farewell screen: the band in light cyan over rows 1 to 12, the six lines at
    column 13 of rows 4 to 9, the cursor at column 1 of row 15."""
    screen = TextScreen()
    screen.put(1, 1, BAND, 11)
    for i, (colour, line) in enumerate(FAREWELL_LINES):
        screen.put(13, 4 + i, line, colour)
    screen.cursor = (1, 15)
    return screen


def loading():
    screen = TextScreen()
    screen.put(1, 2, "Loading Stezkovka+....", 7)
    screen.cursor = (23, 2)
    return screen


def break_message():
    screen = TextScreen()
    screen.put(1, 1, "Control-Break stisknut.  Program je prerusen...", 7)
    screen.cursor = (1, 2)
    return screen
