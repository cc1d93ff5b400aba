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

// The cursor blinks on and off for 8 of the VGA's 70 frames a second each.
inline constexpr std::uint64_t cursor_half_period_us = 8u * 1000000u / 70u;
// Whether the blinking cursor shows at `now_us` of the host's clock.
bool cursor_shown_at(std::uint64_t now_us);
// When it next turns on or off, after `now_us`.
std::uint64_t cursor_next_blink(std::uint64_t now_us);

}  // namespace pc::detail
