// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen as every host shows it (the window, the page, the page dump): glyphs
// in their cells' colours on black, the cursor's underline on lines 13 and 14 of its
// cell only where the cursor stands.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/font.h"
#include "pc/text_raster.h"

namespace {

using pc::detail::render_text_screen;
using pc::detail::text_cell;
using pc::detail::text_screen;
constexpr int text_height = pc::detail::text_pixels_h;
constexpr int text_width = pc::detail::text_pixels_w;

// Shared by several tests and not cleared between them, so a render that skipped a background
// pixel could leave an earlier test's colour there.
pc::detail::text_pixels out;

TEST(TextRaster, ACellShowsItsGlyphInItsColour) {
  pc::detail::text_screen t;
  t.cells[3][12] = pc::detail::text_cell{'S', 9};  // column 13, row 4
  render_text_screen(t, false, out);
  const std::uint8_t* glyph = pc::detail::font_8x16['S'];
  int lit = 0, stray = 0;
  for (int y = 0; y < text_height; ++y) {
    for (int x = 0; x < text_width; ++x) {
      // Cells are 8 by 16 pixels: column index 12 starts at x = 96, row index 3 at y = 48.
      const bool in_cell = x >= 96 && x < 104 && y >= 48 && y < 64;
      // The top bit of a glyph row is its leftmost pixel. in_cell comes first so that the glyph
      // index and the shift stay in range.
      const bool ink = in_cell && (glyph[y - 48] & (0x80u >> (x - 96)));
      if (ink) {
        EXPECT_EQ(out[y][x], 9) << x << "," << y;
        ++lit;
      } else if (out[y][x] != 0) {
        ++stray;
      }
    }
  }
  // Guards against an empty glyph, for which the loop would find nothing wrong.
  EXPECT_GT(lit, 10);
  EXPECT_EQ(stray, 0);
}

TEST(TextRaster, TheShadeBandFillsItsCells) {
  pc::detail::text_screen t;
  t.cells[0][0] = pc::detail::text_cell{0xB2, 11};
  render_text_screen(t, false, out);
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ink += out[y][x] == 11;
  // The cell has 8 * 16 = 128 pixels, so this asks for more than half.
  EXPECT_GT(ink, 64);  // dark shade: most of the cell
}

TEST(TextRaster, TheCursorUnderlinesItsCellInTheCellsColour) {
  pc::detail::text_screen t;
  t.col = 1;
  t.row = 15;
  render_text_screen(t, true, out);
  for (int y = 0; y < text_height; ++y) {
    for (int x = 0; x < text_width; ++x) {
      // The cursor's col and row count from 1, so row 15 starts at y = 14 * 16 = 224 and the
      // underline lies on 237 and 238.
      const bool underline = x < 8 && (y == 14 * 16 + 13 || y == 14 * 16 + 14);
      EXPECT_EQ(out[y][x], underline ? 7 : 0) << x << "," << y;
      // Stops at the first wrong pixel instead of reporting up to 640 * 400 of them.
      if (out[y][x] != (underline ? 7 : 0)) return;
    }
  }
  render_text_screen(t, false, out);
  EXPECT_EQ(out[14 * 16 + 13][0], 0);
  EXPECT_EQ(out[14 * 16 + 14][0], 0);
}

// Writes one cell per byte, with col and row counted from 1. It neither wraps nor checks bounds,
// so the text must end by column 80. The cast turns a negative char into its byte value: \xB0
// becomes 176.
void put(text_screen& t, int col, int row, const char* s, int colour) {
  for (; *s; ++s, ++col)
    t.cells[row - 1][col - 1] = text_cell{static_cast<std::uint8_t>(*s), static_cast<std::uint8_t>(colour)};
}

pc::detail::text_pixels pixels;

TEST(TextRaster, EachCellItsGlyphInItsColourOnBlack) {
  text_screen t;
  put(t, 1, 1, "\xB0", 11);
  put(t, 13, 4, "STEZKOVKA+", 9);
  put(t, 80, 25, "A", 15);
  t.col = 1;
  t.row = 15;
  render_text_screen(t, false, pixels);
  struct cell {
    int col, row;
    std::uint8_t ch;
    int colour;
  };
  // STEZKOVKA+ from column 13 puts its tenth character, the plus, in column 22. The last two cells
  // were never written, and the cursor standing on (1, 15) is off.
  for (const cell& c : {cell{1, 1, 0xB0, 11}, cell{13, 4, 'S', 9}, cell{22, 4, '+', 9}, cell{80, 25, 'A', 15},
                        cell{2, 1, ' ', 7}, cell{1, 15, ' ', 7}}) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool ink = (pc::detail::font_8x16[c.ch][y] & (0x80u >> x)) != 0;
        ASSERT_EQ(pixels[(c.row - 1) * 16 + y][(c.col - 1) * 8 + x], ink ? c.colour : 0)
            << "cell (" << c.col << ", " << c.row << ") pixel (" << x << ", " << y << ")";
      }
  }
}

TEST(TextRaster, TheCursorIsTwoLinesInItsCellsColourWhenOn) {
  text_screen t;
  put(t, 40, 10, "x", 14);
  t.col = 40;
  t.row = 10;
  render_text_screen(t, true, pixels);
  const int x0 = 39 * 8, y0 = 9 * 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool glyph = (pc::detail::font_8x16['x'][y] & (0x80u >> x)) != 0;
      const bool cursor = y == 13 || y == 14;
      EXPECT_EQ(pixels[y0 + y][x0 + x], glyph || cursor ? 14 : 0) << x << ", " << y;
    }
  // Off, the cell is the glyph alone.
  render_text_screen(t, false, pixels);
  EXPECT_EQ(pixels[y0 + 13][x0 + 0], (pc::detail::font_8x16['x'][13] & 0x80u) ? 14 : 0);
  int lit = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) lit += pixels[y][x] != 0;
  int glyph_bits = 0;
  for (int y = 0; y < 16; ++y) glyph_bits += __builtin_popcount(pc::detail::font_8x16['x'][y]);
  EXPECT_EQ(lit, glyph_bits) << "nothing but the glyph on the whole screen";
}

// Every glyph in every colour, the cursor at each corner and in the middle: each pixel
// as the font and the cell say, the cursor's two lines and nothing else added.
TEST(TextRaster, EveryGlyphEveryColourAndTheCursorAnywhere) {
  text_screen t;
  // The 2000 cells go through all 256 characters. Colours run from 0 to 247, so many have bits
  // above the low four, which must not reach the picture.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      t.cells[r][c] = text_cell{static_cast<std::uint8_t>((r * 80 + c) % 256), static_cast<std::uint8_t>((r * 7 + c) % 256)};
  struct spot { int col, row; bool on; };
  // The last two spots lie off the screen: 0 - 1 and 81 - 1 match no cell column, so no underline
  // is expected.
  for (const spot& at : {spot{1, 1, true}, spot{80, 1, true}, spot{1, 25, true}, spot{80, 25, true},
                         spot{40, 13, true}, spot{40, 13, false}, spot{0, 0, true}, spot{81, 26, true}}) {
    t.col = at.col;
    t.row = at.row;
    render_text_screen(t, at.on, out);
    int mismatches = 0;
    for (int y = 0; y < text_height; ++y) {
      for (int x = 0; x < text_width; ++x) {
        const text_cell& cell = t.cells[y / 16][x / 8];
        const int ink = cell.colour & 15;
        const bool lit = (pc::detail::font_8x16[cell.ch][y % 16] & (0x80u >> (x % 8))) != 0;
        const bool cursor = at.on && x / 8 == at.col - 1 && y / 16 == at.row - 1 && (y % 16 == 13 || y % 16 == 14);
        mismatches += out[y][x] != (lit || cursor ? ink : 0);
      }
    }
    EXPECT_EQ(mismatches, 0) << "cursor at " << at.col << ", " << at.row << (at.on ? " on" : " off");
  }
}

TEST(TextRaster, TheCursorBlinksEightFramesOnEightOffAtSeventyHertz) {
  // Eight frames at 70 Hz in microseconds, cut to 114285. A boundary belongs to the phase it
  // starts, so at half the cursor is already off and the next change is 2 * half.
  const std::uint64_t half = 8u * 1000000u / 70u;
  EXPECT_TRUE(pc::detail::cursor_shown_at(0));
  EXPECT_TRUE(pc::detail::cursor_shown_at(half - 1));
  EXPECT_FALSE(pc::detail::cursor_shown_at(half));
  EXPECT_FALSE(pc::detail::cursor_shown_at(2 * half - 1));
  EXPECT_TRUE(pc::detail::cursor_shown_at(2 * half));
  EXPECT_EQ(pc::detail::cursor_next_blink(0), half);
  EXPECT_EQ(pc::detail::cursor_next_blink(half - 1), half);
  EXPECT_EQ(pc::detail::cursor_next_blink(half), 2 * half);
}

}  // namespace
