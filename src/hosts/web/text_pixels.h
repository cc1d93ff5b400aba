// SPDX-License-Identifier: GPL-2.0-or-later
// The 80 x 25 colour text screen as a VGA shows it: 8 x 16 cells on 640 x 400 pixels,
// the glyphs of code page 437 in the cells' colours on black, and the cursor as the
// underline in the last two lines of its cell. Pure code over the shared text cells.
#pragma once

#include <cstdint>

#include "pc/screen_memory.h"

namespace pc::web {

inline constexpr int text_width = 640;
inline constexpr int text_height = 400;
inline constexpr int text_cell_w = 8;
inline constexpr int text_cell_h = 16;

// Palette indices of the whole screen into `out`; the cursor is drawn when `cursor_on`.
void render_text_screen(const pc::detail::text_screen& t, bool cursor_on,
                        std::uint8_t (&out)[text_height][text_width]);

}  // namespace pc::web
