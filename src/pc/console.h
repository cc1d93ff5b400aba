// SPDX-License-Identifier: GPL-2.0-or-later
// Console services: the text console (the terminal) and the text cells of the
// graphics screen that printf writes into while graphics are on.
#pragma once

namespace pc {

// Exit sequence and Ctrl-Break: mode 3, the 80 x 25 colour text mode; the screen is
// cleared and the text colour goes back to the one found at start.
void textmode(int mode);
// Exit sequence: text screen cleared, cursor at (1, 1).
void clrscr();
// Exit sequence: foreground 0 to 15 of later cprintf text; background stays black.
void textcolor(int colour);
// Scoreboard, exit sequence: cursor to column x, row y (from 1, 80 x 25); outside, ignored.
void gotoxy(int x, int y);
// Exit sequence: text at the cursor in the current colour; wraps after column 80.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Start-up messages, scores, Ctrl-Break message: standard output, unbuffered, at the
// text cursor. On the graphics screen each character fills the cursor's text cell
// (8 x 16 pixels at 480 rows, 8 x 14 at 350).
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pc
