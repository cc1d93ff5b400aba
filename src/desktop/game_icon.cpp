// SPDX-License-Identifier: GPL-2.0-or-later
#include "desktop/game_icon.h"

#include "pc/view_box.h"

namespace pc::detail {
namespace {

// The colours are the arena's: 15 walls, 2 and 3 the trails, 14 a slowing point.
constexpr icon_rect drawing[] = {
    {0, 0, 32, 32, 0},
    // The wall, one pixel inside the edge.
    {1, 1, 30, 1, 15}, {1, 30, 30, 1, 15}, {1, 1, 1, 30, 15}, {30, 1, 1, 30, 15},
    // Green comes in from the left, turns up, then right.
    {4, 21, 13, 2, 2}, {15, 8, 2, 15, 2}, {15, 8, 6, 2, 2},
    // Blue comes in from the right, turns down, then left.
    {23, 5, 5, 2, 3}, {23, 5, 2, 13, 3}, {19, 16, 6, 2, 3},
    {8, 11, 2, 2, 14},
};
constexpr int drawing_count = static_cast<int>(sizeof drawing / sizeof drawing[0]);

}  // namespace

int icon_rect_count() { return drawing_count; }

icon_rect icon_rect_at(int index) { return drawing[index]; }

int icon_colour(int x, int y) {
  int colour = 0;
  for (const icon_rect& r : drawing)
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) colour = r.colour;
  return colour;
}

std::uint32_t icon_rgba(int size, int x, int y) {
  const int step = size / icon_grid > 0 ? size / icon_grid : 1;
  return ega_rgb(icon_colour(x / step, y / step)) << 8 | 0xFFu;
}

}  // namespace pc::detail
