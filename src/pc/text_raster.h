// SPDX-License-Identifier: GPL-2.0-or-later
// The 80 x 25 colour text screen as a VGA shows it: 8 x 16 cells on 640 x 400 pixels,
// the glyphs of code page 437 in the cells' colours on black, and the cursor as the
// underline on lines 13 and 14 of its cell. Every host shows the text screen through
// this one function (the window, the page, the page dump of the tests). Pure code over
// the PC's text cells.
#pragma once

#include <cstdint>

#include "pc/screen_memory.h"

namespace pc::detail {

inline constexpr int text_pixels_w = 640;
inline constexpr int text_pixels_h = 400;
inline constexpr int text_cell_w = 8;
inline constexpr int text_cell_h = 16;
using text_pixels = std::uint8_t[text_pixels_h][text_pixels_w];

// The text screen as palette indices: each cell's glyph in its colour on black, and,
// when `cursor_on`, the cursor's two lines in the colour of the cell it stands on.
void render_text_screen(const text_screen& screen, bool cursor_on, text_pixels& out);

}  // namespace pc::detail
