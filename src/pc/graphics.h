// SPDX-License-Identifier: GPL-2.0-or-later
// Graphics services: one 16-colour page that is also the arena's only model.
// Every pixel reads back as exactly the colour last drawn on it.
#pragma once

namespace pc {

// Start-up, once: driver 0 asks for detection of the best 16-colour mode
// (640 x 480, or 640 x 350 on the EGA geometry). `mode` is filled in, `path` is ignored
// (there is no driver file: only a display is needed). Screen black, colour 15,
// solid lines 1 pixel wide, text size 1.
void initgraph(int* driver, int* mode, const char* path);
// Start-up, once after initgraph: 0 on success, else a negative code.
int graphresult();
// Start-up, on failure: a one-line reason for `code`.
const char* grapherrormsg(int code);
// Start-up: 15 in a 16-colour mode, 1 in a two-colour one.
int getmaxcolor();
// Start-up (layout grid): 639, and 479 or 349.
int getmaxx();
int getmaxy();
// Title, menu, rounds, end screens, Ctrl-Break: every pixel to 0.
void cleardevice();
// Colour 0 to 15 of later line and outtextxy.
void setcolor(int colour);
// (0, pattern, 1) or (0, pattern, 3): solid, 1 or 3 pixels wide; the pattern is ignored.
void setlinestyle(int style, unsigned pattern, int thickness);
// Horizontal or vertical, both ends included; width 3 adds one pixel each side across it.
// Pixels off the screen are dropped.
void line(int x1, int y1, int x2, int y2);
// Heads, slowing points: sets one pixel (off-screen points are ignored).
void putpixel(int x, int y, int colour);
// Moves and probes: the colour last set there. Off the screen it answers 0.
int getpixel(int x, int y);
// (0, 0, n): the 8 x 8 font, left to right, each font pixel an n x n block.
void settextstyle(int font, int direction, int size);
// Top-left corner of the first cell at (x, y); only the glyphs' set pixels take the colour.
// Characters are code page 437 bytes.
void outtextxy(int x, int y, const char* text);
// Exit sequence: leaves graphics mode.
void closegraph();

}  // namespace pc
