// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pc/font.h"
#include "pc/screen_memory.h"
#include "pc/graphics.h"
#include "support/headless_fixture.h"

namespace {

using support::count_colour;
using support::headless_test;

// Checks drawing on the graphics page by reading its pixels back: starting and failing to start,
// points, lines, text and the glyph tables. The usual proof is to count one colour inside the
// expected area and again over the whole screen; when both match the expected number, the shape is
// full and nothing lies outside it. Colour, line style and text size stay set between drawing
// calls, so a test sets those it depends on first. The start tests choose their own machine, and
// the fixture tests draw on one that is already open.
int count_on_screen(int colour) { return count_colour(0, 0, pc::getmaxx(), pc::getmaxy(), colour); }

TEST(graphics_start, opens_black_in_colour_15_with_the_machine_geometry) {
  for (int rows : {480, 350}) {
    pc::headless::machine m;
    m.height = rows;
    pc::headless::reset(m);
    // This must leave no trace: the count of colour 0 after initgraph covers the whole page and
    // would come out one short.
    pc::putpixel(3, 3, 9);  // before initgraph: no page to draw on
    int driver = 0, mode = 0;
    pc::initgraph(&driver, &mode, "");
    ASSERT_EQ(pc::graphresult(), 0);
    EXPECT_EQ(pc::getmaxx(), 639);
    EXPECT_EQ(pc::getmaxy(), rows - 1);
    EXPECT_EQ(pc::getmaxcolor(), 15);
    EXPECT_EQ(count_on_screen(0), 640 * rows);
    pc::line(10, 10, 20, 10);  // colour 15, one pixel wide
    // Both ends belong to the line, so x 10 to 20 is 11 pixels. The area takes in a row above and
    // one below, and a line three wide would count 33.
    EXPECT_EQ(count_colour(10, 9, 20, 11, 15), 11);
    pc::outtextxy(100, 100, "\xDB");  // text size 1: one 8 x 8 cell
    // Character DB is the full block, so its cell of 8 by 8 is lit in all 64 pixels.
    EXPECT_EQ(count_colour(100, 100, 107, 107, 15), 64);
    EXPECT_EQ(count_on_screen(15), 11 + 64);
  }
}

TEST(graphics_start, failure_gives_a_negative_code_and_a_one_line_reason) {
  pc::headless::machine m;
  m.graphics_fail = true;
  pc::headless::reset(m);
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  const int code = pc::graphresult();
  EXPECT_LT(code, 0);
  const std::string reason = pc::grapherrormsg(code);
  EXPECT_NE(reason.find("not detected"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  // Codes other than the one just reported, even 0 and 7, which are not negative, must still give
  // some text.
  for (int other : {0, -1, -3, -18, 7}) EXPECT_STRNE(pc::grapherrormsg(other), "") << other;
}

TEST(graphics_start, two_colour_display_reports_1_and_keeps_colours_to_it) {
  pc::headless::machine m;
  m.max_colour = 1;
  support::start_machine(m);
  EXPECT_EQ(pc::getmaxcolor(), 1);
  // Only the lowest bit of a colour is left: 15 becomes 1 and 2 becomes 0. Limiting to the maximum
  // would have turned 2 into 1.
  pc::putpixel(5, 5, 15);
  pc::putpixel(6, 5, 2);
  EXPECT_EQ(pc::getpixel(5, 5), 1);
  EXPECT_EQ(pc::getpixel(6, 5), 0);
}

// The tests on this fixture count on a page of 640 by 480, those on the next one on 350 rows.
class graphics : public headless_test {};
class graphics_350 : public support::headless_test_350 {};

TEST_F(graphics, every_pixel_reads_back_what_was_last_drawn_and_cleardevice_blanks_all) {
  struct point {
    int x, y, colour;
  } points[] = {{0, 0, 1}, {639, 0, 2}, {0, 479, 3}, {639, 479, 4}, {320, 240, 15}, {1, 1, 0x1F}};
  for (const point& p : points) pc::putpixel(p.x, p.y, p.colour);
  pc::putpixel(320, 240, 14);  // the last colour wins
  EXPECT_EQ(pc::getpixel(0, 0), 1);
  EXPECT_EQ(pc::getpixel(639, 0), 2);
  EXPECT_EQ(pc::getpixel(0, 479), 3);
  EXPECT_EQ(pc::getpixel(639, 479), 4);
  EXPECT_EQ(pc::getpixel(320, 240), 14);
  EXPECT_EQ(pc::getpixel(1, 1), 15);  // colours kept to 0..15
  // Seven points were drawn, but two of them at (320, 240), so six pixels are lit. The colour 0x1F
  // kept its low four bits, which is 15.
  EXPECT_EQ(count_on_screen(0), 640 * 480 - 6);
  pc::cleardevice();
  EXPECT_EQ(count_on_screen(0), 640 * 480);
}

TEST_F(graphics, off_screen_points_read_0_and_are_not_drawn) {
  // The extreme integers guard the range check: coordinates must be compared before they are used
  // in sums or offsets, which could overflow.
  const int far = INT_MAX, near = INT_MIN;
  const int points[][2] = {{-1, 0},   {640, 0},    {0, -1},   {0, 480},    {-25, -25},
                           {664, 504}, {far, far}, {near, 0}, {0, near}, {near, far}};
  pc::cleardevice();
  pc::setcolor(15);
  // A read at (0, -1) or (-1, 0) that slipped to a neighbouring pixel would now give 15 instead of
  // 0.
  for (int x = 0; x < 640; ++x) pc::putpixel(x, 0, 15);  // the row next to the edge is lit
  for (const auto& p : points) {
    pc::putpixel(p[0], p[1], 7);
    EXPECT_EQ(pc::getpixel(p[0], p[1]), 0) << p[0] << "," << p[1];
  }
  EXPECT_EQ(count_on_screen(7), 0);
  // All 640 pixels of the lit row are still there, so none of the points was drawn over it.
  EXPECT_EQ(count_on_screen(15), 640);
}

TEST_F(graphics_350, rows_below_350_are_off_the_screen) {
  pc::putpixel(5, 350, 7);
  pc::setlinestyle(0, 10, 3);
  // Three wide around row 349 means rows 348 to 350, and the last of them must be cut off.
  pc::line(0, 349, 639, 349);
  EXPECT_EQ(pc::getpixel(5, 350), 0);
  // getpixel answers 0 below the screen whatever is stored there, so the page's memory is read
  // directly.
  EXPECT_EQ(pc::detail::page().pixels[350][5], 0);  // nothing written past the last row
  EXPECT_EQ(count_colour(0, 348, 639, 349, 15), 2 * 640);
}

// The four bounds are inclusive and already clipped. A line three wide reaches one pixel to each
// side of its coordinates, so along row 0 it shows only rows 0 and 1.
struct line_case {
  const char* name;
  int x1, y1, x2, y2, thickness;
  int left, top, right, bottom;  // what it must cover, and nothing else
};

TEST_F(graphics, lines_cover_exactly_their_pixels) {
  const line_case cases[] = {
      {"horizontal", 10, 20, 30, 20, 1, 10, 20, 30, 20},
      {"horizontal reversed", 30, 20, 10, 20, 1, 10, 20, 30, 20},
      {"vertical reversed", 5, 50, 5, 40, 1, 5, 40, 5, 50},
      {"wide horizontal", 10, 20, 30, 20, 3, 10, 19, 30, 21},
      {"wide vertical", 100, 60, 100, 10, 3, 99, 10, 101, 60},
      {"wide at the top edge", 0, 0, 639, 0, 3, 0, 0, 639, 1},
      {"wide at the bottom edge", 639, 479, 0, 479, 3, 0, 478, 639, 479},
      {"wide at the left edge", 0, 0, 0, 380, 3, 0, 0, 1, 380},
      {"wide at the right edge", 639, 0, 639, 380, 3, 638, 0, 639, 380},
      {"partly off the left", -10, 5, 10, 5, 1, 0, 5, 10, 5},
      {"past the bottom", 7, 470, 7, 600, 1, 7, 470, 7, 479},
  };
  for (const line_case& c : cases) {
    pc::cleardevice();
    pc::setcolor(15);
    pc::setlinestyle(0, 10, c.thickness);
    pc::line(c.x1, c.y1, c.x2, c.y2);
    // For the wide horizontal line this is 21 columns by 3 rows, 63 pixels. Thickness widens a
    // line but does not lengthen it.
    const int area = (c.right - c.left + 1) * (c.bottom - c.top + 1);
    EXPECT_EQ(count_colour(c.left, c.top, c.right, c.bottom, 15), area) << c.name;
    EXPECT_EQ(count_on_screen(15), area) << c.name;
  }
}

TEST_F(graphics, lines_wholly_off_the_screen_draw_nothing) {
  pc::setlinestyle(0, 10, 3);
  // The rows -2 and 481 and the column 641 are the nearest places where a line three wide just
  // misses: at 641 it covers 640 to 642, while the last column is 639.
  pc::line(-5, 10, -5, 20);
  pc::line(10, -2, 30, -2);
  pc::line(10, 481, 30, 481);
  pc::line(641, 0, 641, 479);
  EXPECT_EQ(count_on_screen(0), 640 * 480);
}

TEST_F(graphics, large_arena_walls_leave_the_inside_free) {
  // The walls as a round draws them: 3 wide, the outer rows and columns fall off the screen.
  pc::setcolor(15);
  pc::setlinestyle(0, 10, 3);
  pc::line(0, 0, 639, 0);
  pc::line(639, 0, 639, 380);
  pc::line(639, 380, 0, 380);
  pc::line(0, 380, 0, 0);
  // The walls keep two columns at each side and two rows at the top, and the bottom wall around
  // 380 takes rows 379 to 381. The free inside is thus x 2 to 637 and y 2 to 378.
  EXPECT_EQ(count_colour(2, 2, 637, 378, 15), 0);
  EXPECT_EQ(count_colour(0, 0, 639, 1, 15), 2 * 640);
  EXPECT_EQ(count_colour(0, 379, 639, 381, 15), 3 * 640);
  // The side walls end at row 380; row 381 is filled by the bottom wall, which makes 382 rows.
  EXPECT_EQ(count_colour(0, 0, 1, 381, 15), 2 * 382);
  EXPECT_EQ(count_colour(638, 0, 639, 381, 15), 2 * 382);
  EXPECT_EQ(count_colour(0, 382, 639, 479, 15), 0);
}

TEST_F(graphics, text_cells_are_8n_apart_and_each_font_pixel_an_n_by_n_block) {
  for (int n : {1, 2, 3, 5, 6}) {
    pc::cleardevice();
    pc::setcolor(14);
    pc::settextstyle(0, 0, n);
    pc::outtextxy(10, 20, "\xDB \xDB");  // full block, blank, full block
    // At size 2 a cell is 16 pixels, so the blocks start at x 10 and x 42. The blank between them
    // takes up its cell but draws nothing, which the count over the whole screen confirms.
    const int cell = 8 * n;
    EXPECT_EQ(count_colour(10, 20, 10 + cell - 1, 20 + cell - 1, 14), cell * cell) << n;
    EXPECT_EQ(count_colour(10 + 2 * cell, 20, 10 + 3 * cell - 1, 20 + cell - 1, 14), cell * cell)
        << n;
    EXPECT_EQ(count_on_screen(14), 2 * cell * cell) << n;
  }
}

TEST_F(graphics, larger_text_is_the_8x8_glyph_scaled_up) {
  const char* sample = "A\x05\xB1";
  for (int n : {1, 3}) {
    pc::cleardevice();
    pc::settextstyle(0, 0, n);
    pc::setcolor(2);
    pc::outtextxy(40, 40, sample);
    for (int i = 0; i < 3; ++i) {
      const std::uint8_t* glyph = pc::detail::font_8x8[static_cast<unsigned char>(sample[i])];
      for (int y = 0; y < 8 * n; ++y)
        for (int x = 0; x < 8 * n; ++x) {
          // Dividing by the size leads from a screen pixel back to its font pixel: at size 3 the
          // columns 3, 4 and 5 all come from font column 1.
          const bool set = glyph[y / n] & (0x80 >> (x / n));
          ASSERT_EQ(pc::getpixel(40 + 8 * n * i + x, 40 + y), set ? 2 : 0)
              << "size " << n << " char " << i << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(graphics, glyphs_leave_what_lies_between_their_strokes_and_colour_0_erases_exactly_them) {
  // A striped background, then the text over it.
  pc::setcolor(4);
  // Stripes on every second row, so each stroke of the large text crosses both striped and black
  // rows.
  for (int y = 196; y < 252; y += 2) pc::line(70, y, 570, y);
  const std::string before = support::page_hex(70, 196, 570, 251);
  const int background = count_colour(70, 196, 570, 251, 4);
  pc::settextstyle(0, 0, 6);
  pc::setcolor(15);
  pc::outtextxy(78, 200, "STEZKOVKA+");
  // Ten characters of 48 pixels cover x 78 to 557 and y 200 to 247. All of the text lies inside
  // the counted area of 501 by 56 pixels.
  const int ink = count_colour(70, 196, 570, 251, 15);
  EXPECT_GT(ink, 1000);
  // Every pixel is either the text or the stripe it had before.
  EXPECT_EQ(count_colour(70, 196, 570, 251, 4) + count_colour(70, 196, 570, 251, 0) + ink,
            501 * 56);
  // Some of the stripes are covered by strokes, but those between the strokes must remain. A text
  // routine that filled the background of its cells would remove these too.
  EXPECT_LT(count_colour(70, 196, 570, 251, 4), background);
  EXPECT_GT(count_colour(70, 196, 570, 251, 4), 0);
  pc::setcolor(0);
  pc::outtextxy(78, 200, "STEZKOVKA+");
  EXPECT_EQ(count_colour(70, 196, 570, 251, 15), 0);
  // Erased glyph pixels are black now, the rest is untouched.
  EXPECT_EQ(count_colour(70, 196, 570, 251, 0), 501 * 56 - count_colour(70, 196, 570, 251, 4));
  pc::setcolor(15);
  pc::outtextxy(78, 200, "STEZKOVKA+");
  pc::setcolor(0);
  pc::outtextxy(78, 200, "STEZKOVKA+");
  const std::string after = support::page_hex(70, 196, 570, 251);
  EXPECT_NE(after, before);  // the stripes under the strokes are gone
  // The two dumps are compared place by place. Where they differ the new value must be 0: erasing
  // blackens the strokes and neither brings the stripes back nor touches anything else.
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) {
      ASSERT_EQ(after[i], '0') << i;
    }
}

TEST_F(graphics, text_is_clipped_at_the_edges) {
  pc::setcolor(11);
  // 81 cells would be 648 pixels wide; 80 of them fill the 640 columns, and the last must not run
  // on into the next row.
  const std::string band(81, '\xDB');  // the 81st cell lies past x 639
  pc::outtextxy(0, 50, band.c_str());
  EXPECT_EQ(count_on_screen(11), 640 * 8);
  pc::outtextxy(-4, 100, "\xDB");
  pc::outtextxy(636, 200, "\xDB");
  pc::outtextxy(300, 476, "\xDB");
  pc::outtextxy(300, -6, "\xDB");
  // A cell that crosses an edge keeps the part on the screen. From x -4 and from x 636 four
  // columns of 8 pixels remain, from y 476 four rows, which is 32 each time; from y -6 only two
  // rows remain, which is 16.
  EXPECT_EQ(count_colour(0, 100, 3, 107, 11), 32);
  EXPECT_EQ(count_colour(636, 200, 639, 207, 11), 32);
  EXPECT_EQ(count_colour(300, 476, 307, 479, 11), 32);
  EXPECT_EQ(count_colour(300, 0, 307, 1, 11), 16);
  EXPECT_EQ(count_on_screen(11), 640 * 8 + 32 * 3 + 16);
}

TEST(font, the_glyphs_the_game_draws_are_there) {
  using pc::detail::font_8x8;
  // Counts the lit pixels of a glyph, one byte per row.
  auto ink = [](const std::uint8_t* g, int rows) {
    int n = 0;
    for (int r = 0; r < rows; ++r)
      for (int b = 0; b < 8; ++b) n += (g[r] >> b) & 1;
    return n;
  };
  EXPECT_EQ(ink(font_8x8[0], 8), 0);
  EXPECT_EQ(ink(font_8x8[' '], 8), 0);
  EXPECT_GT(ink(font_8x8[5], 8), 10);  // the club
  // The three shades must grow denser in this order and still stay below the 64 pixels of a full
  // block.
  EXPECT_LT(ink(font_8x8[0xB0], 8), ink(font_8x8[0xB1], 8));
  EXPECT_LT(ink(font_8x8[0xB1], 8), ink(font_8x8[0xB2], 8));
  EXPECT_LT(ink(font_8x8[0xB2], 8), 64);
  // The space is left out of this range because it has no ink.
  for (int c = '!'; c <= '~'; ++c) {
    EXPECT_GT(ink(font_8x8[c], 8), 0) << c;
    EXPECT_GT(ink(pc::detail::font_8x14[c], 14), 0) << c;
    EXPECT_GT(ink(pc::detail::font_8x16[c], 16), 0) << c;
  }
  // Letters differ from each other.
  for (int c = 'A'; c < 'Z'; ++c)
    EXPECT_NE(std::string(reinterpret_cast<const char*>(font_8x8[c]), 8),
              std::string(reinterpret_cast<const char*>(font_8x8[c + 1]), 8))
        << static_cast<char>(c);
  // Codes 5 and 7F are control codes in ASCII but have pictures in code page 437, a club and a
  // house, so they must not pass through unchanged as A does.
  EXPECT_EQ(pc::detail::cp437_to_unicode(5), U'\u2663');
  EXPECT_EQ(pc::detail::cp437_to_unicode(0xB0), U'\u2591');
  EXPECT_EQ(pc::detail::cp437_to_unicode(0xB2), U'\u2593');
  EXPECT_EQ(pc::detail::cp437_to_unicode('A'), U'A');
  EXPECT_EQ(pc::detail::cp437_to_unicode(0x7F), U'\u2302');
}

}  // namespace
