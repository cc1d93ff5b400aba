// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc/font.h"
#include "pc/screen_memory.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "support/headless_fixture.h"

namespace {

using support::count_colour;
using support::text_row;
using support::text_row_colours;

// Checks text output in character cells, both on the graphics page, where a character becomes font
// pixels, and on the text screen of 80 columns by 25 rows. A test starts or resets the headless
// machine, places the cursor with gotoxy, prints, and reads back pixels, cells or the captured
// standard output. The cursor is shared by printf and cprintf and counts from 1. The text colour
// is shared state too, but only cprintf follows it.
int cursor_col() { return pc::detail::text().col; }
int cursor_row() { return pc::detail::text().row; }

// The cast keeps codes above 127 from becoming negative indexes. A height other than 16 selects
// the 14-row font.
const std::uint8_t* console_glyph(int height, char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return height == 16 ? pc::detail::font_8x16[c] : pc::detail::font_8x14[c];
}

// The cell (col, row) of the graphics page shows `glyph` in colour 15 on black.
void expect_cell(int col, int row, int height, const std::uint8_t* glyph) {
  // Cells count from 1 and pixels from 0: column 78, row 25 at height 16 starts at x 616, y 384.
  const int x0 = 8 * (col - 1), y0 = height * (row - 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 8; ++x) {
      // The top bit of a glyph's byte is its leftmost pixel.
      const bool set = glyph[y] & (0x80 >> x);
      ASSERT_EQ(pc::getpixel(x0 + x, y0 + y), set ? 15 : 0) << "pixel " << x << "," << y;
    }
}

TEST(console_cells, printf_on_the_graphics_page_fills_the_cursor_cell_at_both_geometries) {
  // The top is that of row 25, 24 cells down: 24 * 16 = 384 and 24 * 14 = 336.
  struct geometry {
    int rows, cell_height, top;
  } geometries[] = {{480, 16, 384}, {350, 14, 336}};
  for (const geometry& g : geometries) {
    pc::headless::machine m;
    m.height = g.rows;
    support::start_machine(m);
    // Whatever stood in the cell before is replaced.
    pc::setcolor(4);
    // The line runs through the cell, which spans x 616 to 623. Inside it colour 4 must vanish,
    // while the six pixels from 610 to 615 must survive. The digit comes out in 15 although the
    // drawing colour is 4.
    pc::line(610, g.top + 3, 630, g.top + 3);
    pc::gotoxy(78, 25);
    pc::printf("%d", 5);
    expect_cell(78, 25, g.cell_height, console_glyph(g.cell_height, '5'));
    const int ink = count_colour(616, g.top, 623, g.top + g.cell_height - 1, 15);
    EXPECT_GT(ink, 10);
    EXPECT_EQ(count_colour(0, 0, 639, g.rows - 1, 15), ink) << "nothing drawn outside the cell";
    EXPECT_EQ(count_colour(616, g.top, 623, g.top + g.cell_height - 1, 4), 0);
    EXPECT_EQ(count_colour(610, g.top + 3, 615, g.top + 3, 4), 6);
    EXPECT_EQ(cursor_col(), 79);
    EXPECT_EQ(cursor_row(), 25);
    // The score of the other side: column 15, two digits, one cell each.
    pc::gotoxy(15, 25);
    pc::printf("%d", 12);
    expect_cell(15, 25, g.cell_height, console_glyph(g.cell_height, '1'));
    expect_cell(16, 25, g.cell_height, console_glyph(g.cell_height, '2'));
    // The 5 and the 12 run together. Starting the machine empties the capture, or the second
    // geometry would find 512 twice.
    EXPECT_EQ(pc::headless::stdout_text(), "512");
  }
}

TEST(console_cells, printf_before_graphics_goes_to_standard_output_only) {
  pc::headless::reset();
  pc::printf("\r\nLoading %s....", "Stezkovka+");
  EXPECT_EQ(pc::headless::stdout_text(), "\r\nLoading Stezkovka+....");
  EXPECT_EQ(text_row(1), std::string(80, ' '));
}

TEST(console_cells, textmode_closes_graphics_and_blanks_the_text_screen) {
  support::start_machine();
  pc::gotoxy(40, 10);
  // The colour and the cursor place are set only so that textmode has something to discard.
  pc::textcolor(11);
  pc::textmode(3);
  EXPECT_FALSE(pc::detail::page().open);
  EXPECT_EQ(pc::detail::text().mode, pc::detail::console_mode::text);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(text_row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(text_row_colours(r), std::string(80, '7')) << r;
  }
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 1);
  pc::cprintf("x");  // the colour found at start again
  EXPECT_EQ(text_row_colours(1)[0], '7');
  pc::textcolor(12);
  pc::cprintf("x");
  pc::printf("y");  // standard output keeps the console's own colour
  EXPECT_EQ(text_row(1).substr(0, 4), "xxy ");
  // Each colour is one hex digit per cell: 7 before textcolor, c for colour 12, and 7 again for
  // the character printf wrote.
  EXPECT_EQ(text_row_colours(1).substr(0, 3), "7c7");
}

TEST(console_cells, cprintf_band_of_960_characters_wraps_over_rows_1_to_12) {
  support::start_machine();
  pc::textmode(3);
  pc::clrscr();
  pc::textcolor(11);
  pc::gotoxy(1, 1);
  std::string band;
  // 320 times three characters is 960, exactly 12 rows of 80.
  for (int i = 0; i < 320; ++i) band += "\xB0\xB1\xB2";
  pc::cprintf("%s", band.c_str());
  // 80 leaves a remainder of 2 when divided by 3, so each row starts two characters further on in
  // the pattern: B0, then B2, then B1, then B0 again.
  const char first[] = {'\xB0', '\xB2', '\xB1'};
  for (int r = 1; r <= 12; ++r) {
    EXPECT_EQ(text_row(r), band.substr(80 * (r - 1), 80)) << r;
    EXPECT_EQ(text_row(r)[0], first[(r - 1) % 3]) << r;
    EXPECT_EQ(text_row_colours(r), std::string(80, 'b')) << r;
  }
  EXPECT_EQ(text_row(13), std::string(80, ' '));
  // Filling column 80 moves the cursor to the next row at once, not when the next character comes.
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 13);
  EXPECT_EQ(pc::headless::stdout_text(), band);
}

TEST(console_cells, line_ends_as_the_console_takes_them) {
  // cprintf passes \n as a bare line feed; printf's text stream makes it \r\n.
  struct line_end_case {
    bool use_printf;
    const char* text;
    const char* row3;
    const char* row4;
  } cases[] = {
      {false, "ab\ncd", "    ab  ", "      cd"},
      {true, "ab\ncd", "    ab  ", "cd      "},
      {false, "ab\r\ncd", "    ab  ", "cd      "},
      {false, "abc\rX", "X   abc ", "        "},
  };
  for (const line_end_case& c : cases) {
    pc::headless::reset();
    pc::textmode(3);
    pc::gotoxy(5, 3);
    if (c.use_printf)
      pc::printf("%s", c.text);
    else
      pc::cprintf("%s", c.text);
    // Text starts at column 5. After ab a bare line feed goes down but stays at column 7, so cd
    // has six blanks before it; with a carriage return it starts at column 1. A lone return stays
    // on row 3, and X lands in its first cell.
    EXPECT_EQ(text_row(3).substr(0, 8), c.row3) << c.text << (c.use_printf ? " printf" : " cprintf");
    EXPECT_EQ(text_row(4).substr(0, 8), c.row4) << c.text << (c.use_printf ? " printf" : " cprintf");
  }
}

TEST(console_cells, text_scrolls_up_past_the_bottom_row) {
  pc::headless::reset();
  pc::textmode(3);
  char line[16];
  for (int i = 1; i <= 26; ++i) {
    std::snprintf(line, sizeof line, "line %02d", i);
    pc::cprintf("%s\r\n", line);
  }
  EXPECT_EQ(text_row(1).substr(0, 7), "line 03");
  EXPECT_EQ(text_row(23).substr(0, 7), "line 25");
  EXPECT_EQ(text_row(24).substr(0, 7), "line 26");
  EXPECT_EQ(text_row(25), std::string(80, ' '));
  EXPECT_EQ(cursor_row(), 25);
  // Writing the last cell wraps and scrolls at once.
  pc::gotoxy(80, 25);
  pc::cprintf("Z");
  // Z was written on row 25 and the scroll took it up to row 24. The string index counts from 0,
  // so 79 is column 80.
  EXPECT_EQ(text_row(24)[79], 'Z');
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 25);
}

TEST(console_cells, gotoxy_outside_the_grid_is_ignored_in_every_mode) {
  // The grid is 1 to 80 by 1 to 25. In {80, 26} only the row is bad, yet the column must not be
  // taken either.
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}, {80, 26}};
  support::start_machine();
  pc::gotoxy(10, 5);
  for (const auto& p : outside) pc::gotoxy(p[0], p[1]);
  EXPECT_EQ(cursor_col(), 10);
  EXPECT_EQ(cursor_row(), 5);
  pc::printf("7");  // on the graphics page, cell (10, 5)
  // Cell (10, 5) covers x 72 to 79 and y 64 to 79, so ink there shows that the cursor had not
  // moved.
  EXPECT_GT(count_colour(72, 64, 79, 79, 15), 0);
  pc::textmode(3);
  pc::gotoxy(80, 25);
  for (const auto& p : outside) pc::gotoxy(p[0], p[1]);
  pc::gotoxy(1, 1);
  pc::gotoxy(3, 2);
  for (const auto& p : outside) pc::gotoxy(p[0], p[1]);
  pc::cprintf("q");
  EXPECT_EQ(text_row(2).substr(0, 4), "  q ");
}

TEST(console_cells, clrscr_blanks_and_homes_the_cursor) {
  pc::headless::reset();
  pc::textmode(3);
  pc::textcolor(14);
  pc::gotoxy(30, 12);
  pc::cprintf("hello");
  // The cursor stands at column 35 of row 12 after hello, so the return to (1, 1) is clrscr's
  // doing.
  pc::clrscr();
  EXPECT_EQ(text_row(12), std::string(80, ' '));
  EXPECT_EQ(cursor_col(), 1);
  EXPECT_EQ(cursor_row(), 1);
}

}  // namespace
