// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sharp picture: the largest 4:3 box, exact where it is a whole multiple,
// else enlarged by the next whole multiple above and smoothed down.
#include "pc/view_box.h"

#include <gtest/gtest.h>

namespace {

TEST(SharpScreen, TheLargestBoxAndItsWholeEnlargement) {
  const struct {
    int out_w, out_h, page_h;
    int x, y, w, h, fx, fy;
    bool exact;
  } cases[] = {
      {1920, 927, 480, 342, 0, 1236, 927, 2, 2, false},   // a maximised 1080p browser
      {1280, 960, 480, 0, 0, 1280, 960, 2, 2, true},      // twice, exactly
      {1400, 960, 480, 60, 0, 1280, 960, 2, 2, true},
      {640, 480, 480, 0, 0, 640, 480, 1, 1, true},
      {1920, 1440, 480, 0, 0, 1920, 1440, 3, 3, true},
      {1920, 1080, 480, 240, 0, 1440, 1080, 3, 3, false},  // full screen on 1080p
      {390, 844, 480, 1, 276, 388, 291, 1, 1, false},      // a phone upright: smoothed down
      {1280, 960, 350, 0, 0, 1280, 960, 2, 3, false},     // 350 rows stretched to 4:3
      {0, 480, 480, 0, 0, 0, 0, 1, 1, false},
  };
  for (const auto& c : cases) {
    const pc::detail::sharp_view v = pc::detail::sharp_screen(c.out_w, c.out_h, 640, c.page_h);
    const auto at = testing::Message() << c.out_w << "x" << c.out_h << " rows " << c.page_h;
    EXPECT_EQ(v.box.x, c.x) << at;
    EXPECT_EQ(v.box.y, c.y) << at;
    EXPECT_EQ(v.box.w, c.w) << at;
    EXPECT_EQ(v.box.h, c.h) << at;
    EXPECT_EQ(v.factor_x, c.fx) << at;
    EXPECT_EQ(v.factor_y, c.fy) << at;
    EXPECT_EQ(v.exact, c.exact) << at;
  }
}

TEST(SharpScreen, TheBoxFitsAndIsFourByThree) {
  for (int w = 1; w < 2000; w += 37) {
    for (int h = 1; h < 1500; h += 41) {
      const pc::detail::view_rect b = pc::detail::sharp_screen(w, h, 640, 480).box;
      ASSERT_LE(b.x + b.w, w);
      ASSERT_LE(b.y + b.h, h);
      ASSERT_EQ(b.w * 3, b.h * 4) << w << "x" << h;
      // Largest: one more step of 4 x 3 would not fit.
      ASSERT_TRUE(b.w + 4 > w || b.h + 3 > h) << w << "x" << h;
    }
  }
}

}  // namespace
