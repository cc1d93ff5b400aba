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

// The standard EGA/VGA default palette, 0xRRGGBB.
std::uint32_t ega_rgb(int index);

}  // namespace pc::detail
