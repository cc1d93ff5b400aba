// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/view_box.h"

namespace pc::detail {

// Works out where a page sits on an output of any size, and the colour of each palette index. Both
// fits compare shapes by cross-multiplying, which avoids fractions, and centre the box by halving
// what is left over. fit_screen prefers a whole scale: 1920 x 1080 gives scale 2, so 1280 x 960 at
// (320, 60).
view_rect fit_screen(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {0, 0, 0, 0};
  int w = 0, h = 0;
  const int scale = out_w / 640 < out_h / 480 ? out_w / 640 : out_h / 480;
  if (scale >= 1) {
    w = 640 * scale;
    h = 480 * scale;
  } else if (out_w * 3 >= out_h * 4) {  // wider than 4:3: bars left and right
    h = out_h;
    w = out_h * 4 / 3;
  } else {
    w = out_w;
    h = out_w * 3 / 4;
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

namespace {
// The smallest whole n with n * part >= whole (1 at least).
int whole_above(int whole, int part) { return whole <= part ? 1 : (whole + part - 1) / part; }
}  // namespace

sharp_view sharp_screen(int out_w, int out_h, int page_w, int page_h) {
  if (out_w <= 0 || out_h <= 0 || page_w <= 0 || page_h <= 0) return {{0, 0, 0, 0}, 1, 1, false};
  int w = 0, h = 0;
  if (out_w * 3 >= out_h * 4) {  // wider than 4:3: black left and right
    // Dropping to a multiple of 3 keeps the width exactly 4:3: 1000 becomes 999, and the width
    // 1332.
    h = out_h - out_h % 3;
    w = h * 4 / 3;
  } else {
    w = out_w - out_w % 4;
    h = w * 3 / 4;
  }
  // A 1440 x 1080 box over a 640 x 350 page gives factors 3 and 4, not exact.
  const int fx = whole_above(w, page_w), fy = whole_above(h, page_h);
  const bool exact = w == fx * page_w && h == fy * page_h;
  return {{(out_w - w) / 2, (out_h - h) / 2, w, h}, fx, fy, exact};
}

std::uint32_t ega_rgb(int index) {
  static constexpr std::uint32_t palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return palette[index & 15];
}

}  // namespace pc::detail
