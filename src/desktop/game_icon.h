// SPDX-License-Identifier: GPL-2.0-or-later
// The game's icon: the arena in miniature (white wall, a green and a blue trail, a
// yellow slowing point on black), in palette colours on a square grid of whole pixels.
// One drawing for the window's icon and for the icon files of the desktop entry.
#pragma once

#include <cstdint>

namespace pc::detail {

// The drawing's own grid: icon_grid x icon_grid pixels. Larger icons are whole multiples.
constexpr int icon_grid = 32;

// Palette colour 0 to 15 of grid pixel (x, y); 0 outside the grid.
int icon_colour(int x, int y);

// The drawing as rectangles in grid pixels, painted in order (for a scalable copy).
struct icon_rect {
  int x, y, w, h, colour;
};
int icon_rect_count();
icon_rect icon_rect_at(int index);

// 0xRRGGBBAA of pixel (x, y) of the icon at `size` pixels (a multiple of icon_grid).
std::uint32_t icon_rgba(int size, int x, int y);

}  // namespace pc::detail
