// SPDX-License-Identifier: GPL-2.0-or-later
// The 80 x 25 colour text mode in the window, for when the window is the DOS text
// console: 8 x 16 glyphs, the 16 colours on black, the blinking cursor, shown in the
// same 4:3 box as the graphics page (640 x 400 pixels stretched, as a VGA monitor did).
#pragma once

#include <cstdint>

#include "pc/text_raster.h"

namespace pc::sdl {

using pc::detail::text_pixels;
using pc::detail::text_pixels_h;
using pc::detail::text_pixels_w;
// Whether the blinking cursor shows at `now_us` (the PC's blink).
using pc::detail::cursor_shown_at;

// The window shows the text screen from now on (textmode, closegraph, the console's start),
// or the graphics page again (initgraph).
void show_text_view();
void show_graphics_view();
bool text_view_shown();
// The cells or the cursor changed: the next frame shows them.
void text_view_changed();
// Whether a frame would show something new at `now_us` (a change, or the cursor's blink),
// and when the cursor next blinks.
bool text_view_pending(std::uint64_t now_us);
std::uint64_t text_view_next_blink(std::uint64_t now_us);
// A frame of the text screen, from present(), to be shown at `show_at`: handed over
// only when something changed, the cursor's blink included.
void present_text(std::uint64_t now, std::uint64_t show_at);

}  // namespace pc::sdl
