// SPDX-License-Identifier: GPL-2.0-or-later
// What the graphics and console services note as changed, for a backend to show: every
// pixel that changed lies in a noted rectangle, and changes far apart stay apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pc/page_changes.h"
#include "pc/screen_memory.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "support/headless_fixture.h"

namespace {

using pc::detail::add_change;
using pc::detail::max_page_rects;
using pc::detail::page_changes;
using pc::detail::page_rect;

long area(const page_rect& r) { return static_cast<long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1); }

bool covered(const page_changes& c, int x, int y) {
  for (int i = 0; i < c.count; ++i) {
    const page_rect& r = c.rects[i];
    if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) return true;
  }
  return false;
}

long total_area(const page_changes& c) {
  long a = 0;
  for (int i = 0; i < c.count; ++i) a += area(c.rects[i]);
  return a;
}

TEST(PageChanges, HeadsFarApartStayTwoSmallRectangles) {
  page_changes c{};
  // Sixteen ticks of two heads at opposite sides, one of them turning halfway.
  for (int t = 0; t < 16; ++t) {
    add_change(c, page_rect{10 + t, 20, 10 + t, 20});
    const int y = t < 8 ? 400 - t : 393;
    const int x = t < 8 ? 620 : 620 - (t - 7);
    add_change(c, page_rect{x, y, x, y});
  }
  ASSERT_EQ(c.count, 2);
  EXPECT_LE(total_area(c), 16 + 64 + 2 * pc::detail::merge_slack);
  EXPECT_EQ(c.serial, 32u);
}

TEST(PageChanges, OverlapsAndNeighboursJoinAndEveryChangeStaysCovered) {
  struct row {
    page_rect a, b;
    int count;
  };
  const row rows[] = {
      {{0, 0, 9, 9}, {5, 5, 14, 14}, 1},          // overlapping
      {{0, 0, 9, 0}, {10, 0, 19, 0}, 1},          // a line going on
      {{0, 0, 0, 0}, {300, 300, 300, 300}, 2},    // far apart
      {{100, 100, 107, 107}, {100, 100, 107, 107}, 1},  // the same twice
  };
  for (const row& r : rows) {
    page_changes c{};
    add_change(c, r.a);
    add_change(c, r.b);
    EXPECT_EQ(c.count, r.count);
    for (const page_rect& q : {r.a, r.b})
      for (int y = q.y0; y <= q.y1; ++y)
        for (int x = q.x0; x <= q.x1; ++x) ASSERT_TRUE(covered(c, x, y)) << x << "," << y;
  }
}

TEST(PageChanges, ManyScatteredChangesFitTheSlotsAndStayCovered) {
  std::mt19937 rng(14);
  std::uniform_int_distribution<int> px(0, 639), py(0, 479);
  page_changes c{};
  std::vector<page_rect> all;
  for (int i = 0; i < 500; ++i) {
    const int x = px(rng), y = py(rng);
    all.push_back(page_rect{x, y, x, y});
    add_change(c, all.back());
    ASSERT_LE(c.count, max_page_rects);
  }
  for (const page_rect& q : all) EXPECT_TRUE(covered(c, q.x0, q.y0));
}

// The services on the shared page: what they change is what they note.
class NotedChanges : public support::headless_test {
 protected:
  std::vector<std::uint8_t> before;
  void SetUp() override {
    headless_test::SetUp();
    pc::detail::page_changes_shown();
    keep();
  }
  void keep() {
    const auto& p = pc::detail::page();
    before.assign(&p.pixels[0][0], &p.pixels[0][0] + sizeof p.pixels);
    pc::detail::page_changes_shown();
  }
  // Every pixel that differs from `before` lies in a noted rectangle; returns how many.
  int check(const std::string& what) {
    const auto& p = pc::detail::page();
    const page_changes& c = pc::detail::changes_to_show();
    int changed = 0;
    for (int y = 0; y < pc::detail::max_height; ++y)
      for (int x = 0; x < pc::detail::max_width; ++x)
        if (p.pixels[y][x] != before[static_cast<std::size_t>(y * pc::detail::max_width + x)]) {
          ++changed;
          EXPECT_TRUE(covered(c, x, y)) << what << ": " << x << "," << y << " changed unnoted";
        }
    keep();
    return changed;
  }
};

TEST_F(NotedChanges, EveryDrawingServiceNotesWhatItChanged) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(-20, 660), y(-20, 500), colour(0, 15), size(1, 6), pick(0, 5);
  for (int i = 0; i < 400; ++i) {
    pc::setcolor(colour(rng));
    pc::setlinestyle(0, 10, pick(rng) < 3 ? 1 : 3);
    switch (pick(rng)) {
      case 0: {
        const int x0 = x(rng), yy = y(rng);
        pc::line(x0, yy, x(rng), yy);
        check("horizontal line");
        break;
      }
      case 1: {
        const int xx = x(rng), y0 = y(rng);
        pc::line(xx, y0, xx, y(rng));
        check("vertical line");
        break;
      }
      case 2:
        pc::line(x(rng), y(rng), x(rng), y(rng));
        check("diagonal");
        break;
      case 3:
        pc::putpixel(x(rng), y(rng), colour(rng));
        check("putpixel");
        break;
      case 4:
        pc::settextstyle(0, 0, size(rng));
        pc::outtextxy(x(rng), y(rng), "STEZKOVKA+ \x05\xB0\xB1\xB2");
        check("outtextxy");
        break;
      default:
        pc::gotoxy(1 + pick(rng) * 15, 1 + pick(rng) * 5);
        pc::printf("%d", i);
        check("printf on the graphics page");
        break;
    }
  }
  // Scrolling the console up moves the whole text area.
  pc::gotoxy(70, 25);
  pc::printf("12345678901234567890\n");
  EXPECT_GT(check("scroll"), 0);
  pc::cleardevice();
  check("cleardevice");
}

TEST_F(NotedChanges, DrawingWhatIsThereAlreadyNotesNothing) {
  pc::putpixel(100, 100, 9);
  keep();
  pc::putpixel(100, 100, 9);   // a head drawn where it stands
  pc::putpixel(-1, 5, 9);      // off the page
  pc::outtextxy(50, 50, "   "); // blank glyphs draw nothing
  EXPECT_FALSE(pc::detail::page_changed());
  pc::putpixel(100, 100, 10);
  ASSERT_TRUE(pc::detail::page_changed());
  const page_changes& c = pc::detail::changes_to_show();
  ASSERT_EQ(c.count, 1);
  EXPECT_EQ(area(c.rects[0]), 1);
}

TEST(PageMemory, ThePixelsLieInZeroFilledMemoryOfTheirOwn) {
  // The page record's start values do not drag the pixels into the program file: they
  // are a separate array, and the record only refers to it.
  EXPECT_LT(sizeof(pc::detail::graphics_page), 256u);
  EXPECT_EQ(sizeof pc::detail::page().pixels, static_cast<std::size_t>(pc::detail::max_width * pc::detail::max_height));
}

}  // namespace
