// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen as the page draws it: glyphs in their cells' colours on black, the
// cursor's underline only where the cursor stands.
#include <gtest/gtest.h>

#include "pc/font.h"
#include "hosts/web/text_pixels.h"

namespace {

using pc::web::render_text_screen;
using pc::web::text_height;
using pc::web::text_width;

// Shared by all tests here. They expect 0 outside the drawn cells, so each render must overwrite
// what the last one left.
std::uint8_t out[text_height][text_width];

TEST(text_pixels, a_cell_shows_its_glyph_in_its_colour) {
  pc::detail::text_screen t;
  t.cells[3][12] = pc::detail::text_cell{'S', 9};  // column 13, row 4
  render_text_screen(t, false, out);
  const std::uint8_t* glyph = pc::detail::font_8x16['S'];
  int lit = 0, stray = 0;
  for (int y = 0; y < text_height; ++y) {
    for (int x = 0; x < text_width; ++x) {
      // Cells are 8 x 16 pixels, counted from 0: column 12 starts at x = 96 and row 3 at y = 48.
      const bool in_cell = x >= 96 && x < 104 && y >= 48 && y < 64;
      // The top bit of a glyph's row is its leftmost pixel.
      const bool ink = in_cell && (glyph[y - 48] & (0x80u >> (x - 96)));
      if (ink) {
        EXPECT_EQ(out[y][x], 9) << x << "," << y;
        ++lit;
      } else if (out[y][x] != 0) {
        ++stray;
      }
    }
  }
  // Keeps an empty glyph from passing, since the loop alone would accept it.
  EXPECT_GT(lit, 10);
  EXPECT_EQ(stray, 0);
}

TEST(text_pixels, the_shade_band_fills_its_cells) {
  pc::detail::text_screen t;
  t.cells[0][0] = pc::detail::text_cell{0xB2, 11};
  render_text_screen(t, false, out);
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ink += out[y][x] == 11;
  // The cell has 8 * 16 = 128 pixels, so this asks for more than half.
  EXPECT_GT(ink, 64);  // dark shade: most of the cell
}

TEST(text_pixels, the_cursor_underlines_its_cell_in_the_cells_colour) {
  pc::detail::text_screen t;
  t.col = 1;
  t.row = 15;
  render_text_screen(t, true, out);
  for (int y = 0; y < text_height; ++y) {
    for (int x = 0; x < text_width; ++x) {
      const bool underline = x < 8 && (y == 14 * 16 + 14 || y == 14 * 16 + 15);
      EXPECT_EQ(out[y][x], underline ? 7 : 0) << x << "," << y;
      // Stops at the first wrong pixel instead of reporting thousands.
      if (out[y][x] != (underline ? 7 : 0)) return;
    }
  }
  render_text_screen(t, false, out);
  EXPECT_EQ(out[14 * 16 + 15][0], 0);
}

}  // namespace
