// SPDX-License-Identifier: GPL-2.0-or-later
// Where the page is shown on a screen of any size, and in which colours: the same for
// every backend that shows it.
#pragma once

#include <cstdint>

namespace pc::detail {

// Where the page goes in a drawable of out_w x out_h pixels: a 4:3 box, a whole-number
// multiple of 640 x 480 where one fits, else the largest 4:3 box; centred, black around.
// A 350-row page fills the same box, stretched to 4:3 as an EGA monitor showed it.
struct view_rect {
  int x, y, w, h;
};
view_rect fit_screen(int out_w, int out_h);

// The page's picture, which may be smoothed: the largest 4:3 box in out_w x out_h,
// centred. Where it is a whole multiple of the page it is shown exactly; elsewhere
// sharply: each pixel enlarged by a whole `factor_x` x `factor_y` (nearest, the next
// whole multiple above the box, or 1 for a box no larger than the page), and that smoothed
// down to the box, so every pixel shows the same size with soft edges and none doubles.
struct sharp_view {
  view_rect box;
  int factor_x, factor_y;  // the whole enlargement before the smoothing
  bool exact;              // the box is that enlargement: no smoothing at all
};
sharp_view sharp_screen(int out_w, int out_h, int page_w, int page_h);

// The standard EGA/VGA default palette, 0xRRGGBB.
std::uint32_t ega_rgb(int index);

}  // namespace pc::detail
