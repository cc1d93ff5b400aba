// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/view_box.h"

namespace pc::detail {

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

std::uint32_t ega_rgb(int index) {
  static constexpr std::uint32_t palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return palette[index & 15];
}

}  // namespace pc::detail
