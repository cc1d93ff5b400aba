// SPDX-License-Identifier: GPL-2.0-or-later
// Screen checks for the menu and shell tests: where a text's glyph pixels are, and
// copies of regions of the page to compare.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/font.h"
#include "pc/screen_memory.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "rules/layout.h"
#include "support/headless_fixture.h"

namespace sk_test {

struct pixel_at {
  int x, y;
};

// The pixels a text's glyphs set when drawn with its top-left corner at (x, y), size n.
inline std::vector<pixel_at> glyph_pixels(int x, int y, const std::string& text, int size) {
  std::vector<pixel_at> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = pc::detail::font_8x8[static_cast<std::uint8_t>(text[i])];
    const int cell_x = x + static_cast<int>(i) * 8 * size;
    for (int row = 0; row < 8; ++row)
      for (int bit = 0; bit < 8; ++bit)
        if (glyph[row] & (0x80 >> bit))
          for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx)
              out.push_back({cell_x + bit * size + dx, y + row * size + dy});
  }
  return out;
}

inline int pixel(int x, int y) { return pc::getpixel(x, y); }

// Every glyph pixel of the text shows `colour`.
inline ::testing::AssertionResult text_shows(int x, int y, const std::string& text, int size,
                                             int colour) {
  const auto pixels = glyph_pixels(x, y, text, size);
  if (pixels.empty()) return ::testing::AssertionFailure() << "no glyph pixels for " << text;
  for (const auto& p : pixels) {
    if (pixel(p.x, p.y) != colour)
      return ::testing::AssertionFailure()
             << '"' << text << "\" at (" << x << ", " << y << ") size " << size << ": pixel ("
             << p.x << ", " << p.y << ") is " << pixel(p.x, p.y) << ", expected " << colour;
  }
  return ::testing::AssertionSuccess();
}

// On the grid of the layout: (gx * unit_x, gy * unit_y).
inline ::testing::AssertionResult grid_text_shows(int gx, int gy, const std::string& text,
                                                  int size, int colour) {
  return text_shows(gx * sk::unit_x, gy * sk::unit_y, text, size, colour);
}

struct region {
  int left, top, right, bottom;  // inclusive
};

inline std::vector<std::uint8_t> copy_region(const region& r) {
  std::vector<std::uint8_t> out;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) out.push_back(static_cast<std::uint8_t>(pixel(x, y)));
  return out;
}

inline ::testing::AssertionResult regions_equal(const region& r, const std::vector<std::uint8_t>& a,
                                                const std::vector<std::uint8_t>& b) {
  const int w = r.right - r.left + 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i])
      return ::testing::AssertionFailure()
             << "pixel (" << r.left + static_cast<int>(i) % w << ", "
             << r.top + static_cast<int>(i) / w << ") is " << int(a[i]) << ", expected "
             << int(b[i]);
  }
  return ::testing::AssertionSuccess();
}

inline bool page_is_black() {
  const auto& page = pc::detail::page();
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.pixels[y][x] != 0) return false;
  return true;
}

}  // namespace sk_test
