// SPDX-License-Identifier: GPL-2.0-or-later
// Obstacles and slowing points: the draws of a tick, where things land, what they do to
// the pixels beneath, and how often they come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "arena/arena_events.h"
#include "rules/match_state.h"
#include "match/movement.h"
#include "pc/font.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "pc/random.h"
#include "rules/layout.h"
#include "support/headless_fixture.h"

namespace {

// The machine's rand(), kept beside the game's to know what each draw was.
struct reference_lcg {
  std::uint32_t state;
  int next() {
    state = state * 22695477u + 1u;
    // Bits 16 to 30 of the new state, so a draw is 0 to 32767. Predictions hold while this matches
    // pc::rand() draw for draw.
    return static_cast<int>((state >> 16) & 0x7fff);
  }
};

// Spawn regions in pixels, as base + r % span.
struct region {
  int x_base, x_span, y_base, y_span;
};
// The numbers are written out and do not come from the layout code, so an error there shows up. At
// 350 rows the y columns are three quarters of those at 480, such as 348 and 261; x stays the
// same.
region region_at(int height, int arena_size) {
  const bool tall = height == 480;
  switch (arena_size) {
    case 3: return {18, 606, tall ? 16 : 12, tall ? 348 : 261};
    case 2: return {114, 396, tall ? 112 : 84, tall ? 148 : 111};
    default: return {156, 312, tall ? 160 : 120, tall ? 60 : 45};
  }
}

// What one tick with both kinds on draws, by the reference.
struct tick_draws {
  int obstacle_x, obstacle_y, obstacle_roll, point_x, point_y, point_roll;
};
// Takes six draws from lcg, one per statement so that the order is fixed. A roll scales a draw to
// 0 .. odds - 1, and a roll under 10 brings the event: at odds 1200 a draw of 273 gives 9 and one
// of 274 gives 10. With points off a tick takes just the first three draws, and the point fields
// then mean nothing.
tick_draws predict(reference_lcg& lcg, const region& r, int obstacle_odds) {
  tick_draws d{};
  d.obstacle_x = r.x_base + lcg.next() % r.x_span;
  d.obstacle_y = r.y_base + lcg.next() % r.y_span;
  d.obstacle_roll = lcg.next() * obstacle_odds / 32768;
  d.point_x = r.x_base + lcg.next() % r.x_span;
  d.point_y = r.y_base + lcg.next() % r.y_span;
  d.point_roll = lcg.next() * 800 / 32768;
  return d;
}

void open_screen(int height) { support::start_machine(height == 480 ? support::vga() : support::ega()); }

// These arguments must agree with those of predict: arena_size picks the region, and
// obstacle_level 2, 3 or 4 goes with odds 1200, 600 or 200. Level 1 means no obstacles.
sk::game_settings settings(std::int16_t arena_size, std::int16_t obstacle_level, std::int16_t slow_points_on) {
  sk::game_settings s{};
  s.sound_on = 0;
  s.arena_size = arena_size;
  s.obstacle_level = obstacle_level;
  s.speed_level = 5;
  s.slow_points_on = slow_points_on;
  s.control_mode = 4;
  s.tick_delay = 1;
  return s;
}

// Character 5 of the font, one byte per row with the leftmost pixel in bit 7, so col 0 is shifted
// by 7 and col 7 not at all.
bool club_bit(int col, int row) { return (pc::detail::font_8x8[5][row] >> (7 - col)) & 1; }

// The first seed whose first tick brings what `wanted` asks for.
template <class F>
unsigned find_seed(const region& r, int obstacle_odds, F wanted) {
  for (unsigned seed = 1; seed < 5000000; ++seed) {
    // predict moves the generator on, so each candidate seed needs a fresh one; callers rebuild
    // theirs from the returned seed.
    reference_lcg lcg{seed};
    if (wanted(predict(lcg, r, obstacle_odds))) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

// A kind that is switched on costs three draws a tick, whether or not its event comes. The
// reference skips the expected number of draws, and the game's next rand() must then equal the
// reference's next.
TEST(ArenaEvents, DrawsPerTickByTheSettings) {
  struct row { std::int16_t obstacle_level, slow_points_on; int draws; };
  const row rows[] = {{1, 0, 0}, {1, 1, 3}, {2, 0, 3}, {3, 0, 3}, {4, 0, 3},
                      {2, 1, 6}, {3, 1, 6}, {4, 1, 6}};
  open_screen(480);
  for (const row& r : rows) {
    for (unsigned seed : {7u, 12345u, 65535u}) {
      SCOPED_TRACE(testing::Message() << r.obstacle_level << "/" << r.slow_points_on << " seed " << seed);
      pc::srand(seed);
      sk::roll_arena_events(settings(2, r.obstacle_level, r.slow_points_on));
      reference_lcg lcg{seed};
      for (int i = 0; i < r.draws; ++i) lcg.next();
      EXPECT_EQ(pc::rand(), lcg.next());
    }
  }
}

TEST(ArenaEvents, NothingDrawnWhenBothAreOff) {
  open_screen(480);
  pc::srand(99);
  // The screen is not wiped between ticks, so one scan at the end shows a mark left by any of
  // them.
  for (int tick = 0; tick < 20000; ++tick) sk::roll_arena_events(settings(3, 1, 0));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pc::getpixel(x, y), 0) << x << "," << y;
}

// Obstacle x, y, roll, then slowing-point x, y, roll: both land where their own draws say.
TEST(ArenaEvents, BothEventsInOneTickTakeTheirDrawsInOrder) {
  for (int height : {480, 350}) {
    SCOPED_TRACE(height);
    const region r = region_at(height, 3);
    // Odds 200 belong to level 4 below. The two places must lie over 20 pixels apart in x or y, so
    // the point cannot fall inside the 8 x 8 club cell checked later.
    const unsigned seed = find_seed(r, 200, [](const tick_draws& d) {
      return d.obstacle_roll < 10 && d.point_roll < 10 &&
             (std::abs(d.point_x - d.obstacle_x) > 20 || std::abs(d.point_y - d.obstacle_y) > 20);
    });
    reference_lcg lcg{seed};
    const tick_draws d = predict(lcg, r, 200);
    open_screen(height);
    pc::srand(seed);
    sk::roll_arena_events(settings(3, 4, 1));
    EXPECT_EQ(pc::getpixel(d.point_x, d.point_y), 14);
    int white = 0;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int c = pc::getpixel(d.obstacle_x + col, d.obstacle_y + row);
        EXPECT_EQ(c, club_bit(col, row) ? 15 : 0) << col << "," << row;
        white += c == 15;
      }
    // With a blank glyph the loop above would pass on an untouched screen.
    EXPECT_GT(white, 0);
  }
}

// The cell is filled with a pattern first, so a club that cleared the background behind its glyph
// would fail here, as would one that drew outside its cell.
TEST(ArenaEvents, ClubSetsOnlyItsOwnPixelsWhite) {
  const region r = region_at(480, 2);
  const unsigned seed = find_seed(r, 200, [](const tick_draws& d) { return d.obstacle_roll < 10; });
  reference_lcg lcg{seed};
  const tick_draws d = predict(lcg, r, 200);
  open_screen(480);
  // Trail colours and a slowing point under the cell, and a free ring around it.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      pc::putpixel(d.obstacle_x + col, d.obstacle_y + row, (row + col) % 3 == 0 ? 14 : 2 + (col & 1));
  pc::srand(seed);
  sk::roll_arena_events(settings(2, 4, 0));
  int kept = 0, white = 0;
  // From -1 to 8 takes in a ring one pixel wide around the cell.
  for (int row = -1; row <= 8; ++row)
    for (int col = -1; col <= 8; ++col) {
      const int c = pc::getpixel(d.obstacle_x + col, d.obstacle_y + row);
      if (row < 0 || row > 7 || col < 0 || col > 7) {
        EXPECT_EQ(c, 0) << "outside the cell at " << col << "," << row;
      } else if (club_bit(col, row)) {
        EXPECT_EQ(c, 15);
        ++white;
      } else {
        EXPECT_EQ(c, (row + col) % 3 == 0 ? 14 : 2 + (col & 1));
        ++kept;
      }
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(kept, 0);
}

// A slowing point replaces one pixel whatever it held; on a trail or a club it opens a gap.
TEST(ArenaEvents, SlowingPointReplacesOnePixelAndOpensATrail) {
  const region r = region_at(480, 1);
  const unsigned seed = find_seed(r, 1200, [](const tick_draws& d) { return d.point_roll < 10; });
  reference_lcg lcg{seed};
  const tick_draws d = predict(lcg, r, 1200);
  // 0 is bare ground, 2, 3 and 15 are blocking colours, and 14 is a slowing point already in
  // place.
  for (int beneath : {0, 2, 3, 15, 14}) {
    SCOPED_TRACE(beneath);
    open_screen(480);
    pc::setcolor(beneath);
    // Thickness 1 keeps the trail on a single row, so the pixels above and below stay black and
    // would show a point larger than one pixel.
    pc::setlinestyle(0, 10, 1);
    pc::line(d.point_x - 5, d.point_y, d.point_x + 5, d.point_y);  // a trail across the spot
    pc::srand(seed);
    sk::roll_arena_events(settings(1, 2, 1));
    EXPECT_EQ(pc::getpixel(d.point_x, d.point_y), 14);
    EXPECT_FALSE(sk::is_blocking(static_cast<std::int16_t>(pc::getpixel(d.point_x, d.point_y))));
    EXPECT_EQ(pc::getpixel(d.point_x - 1, d.point_y), beneath);
    EXPECT_EQ(pc::getpixel(d.point_x + 1, d.point_y), beneath);
    EXPECT_EQ(pc::getpixel(d.point_x, d.point_y - 1), 0);
    EXPECT_EQ(pc::getpixel(d.point_x, d.point_y + 1), 0);
  }
}

// A player heading into the gap takes the slowing point instead of crashing into the trail.
TEST(ArenaEvents, PlayerCrossesATrailThroughASlowingPoint) {
  const region r = region_at(350, 2);
  const unsigned seed = find_seed(r, 1200, [](const tick_draws& d) { return d.point_roll < 10; });
  reference_lcg lcg{seed};
  const tick_draws d = predict(lcg, r, 1200);
  open_screen(350);
  pc::setcolor(3);
  pc::setlinestyle(0, 10, 1);
  pc::line(d.point_x - 5, d.point_y, d.point_x + 5, d.point_y);
  sk::player_state p{};
  p.x = static_cast<std::int16_t>(d.point_x);
  p.y = static_cast<std::int16_t>(d.point_y - 1);
  p.heading = 3;
  // The player stands one row above the trail, heading down. This copy takes the step while the
  // trail is whole; p stays put and takes the same step once the point has fallen.
  sk::player_state before = p;
  sk::move_player(before, false, 25);
  EXPECT_TRUE(sk::is_blocking(before.hit_probe)) << "the trail blocks before the point falls";
  pc::srand(seed);
  sk::roll_arena_events(settings(2, 2, 1));
  sk::move_player(p, false, 25);
  EXPECT_EQ(p.hit_probe, 14);
  EXPECT_EQ(p.y, d.point_y);
}

// Many picks stay within each region and reach both of its ends.
TEST(ArenaEvents, SpawnRegionsAtBothGeometries) {
  // The maxima are base + span - 1, such as 16 + 348 - 1 = 363. last_free_row is the last row
  // above the bottom wall.
  struct row { int height; std::int16_t arena_size; int x_min, x_max, y_min, y_max, last_free_row; };
  const row rows[] = {
      {480, 3, 18, 623, 16, 363, 378}, {480, 2, 114, 509, 112, 259, 278}, {480, 1, 156, 467, 160, 219, 226},
      {350, 3, 18, 623, 12, 272, 283}, {350, 2, 114, 509, 84, 194, 208},  {350, 1, 156, 467, 120, 164, 169},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.height << " size " << r.arena_size);
    open_screen(r.height);
    pc::srand(4242);
    int x_lo = 1 << 20, x_hi = -1, y_lo = 1 << 20, y_hi = -1;
    // The widest span is 606, so each x is expected about 330 times and both ends are sure to turn
    // up.
    for (int i = 0; i < 200000; ++i) {
      const sk::spawn_point p = sk::pick_spawn_point(r.arena_size);
      x_lo = std::min<int>(x_lo, p.x); x_hi = std::max<int>(x_hi, p.x);
      y_lo = std::min<int>(y_lo, p.y); y_hi = std::max<int>(y_hi, p.y);
    }
    EXPECT_EQ(x_lo, r.x_min);
    EXPECT_EQ(x_hi, r.x_max);
    EXPECT_EQ(y_lo, r.y_min);
    EXPECT_EQ(y_hi, r.y_max);
    // Every club cell lies in the free inside, but for the small arena at 350 rows.
    const bool over_the_wall = r.height == 350 && r.arena_size == 1;
    // A club is 8 rows high, so its last row is y + 7. In the small arena that is 219 + 7 = 226 at
    // 480 rows, just inside, and 164 + 7 = 171 at 350 rows, past the last free row 169.
    EXPECT_EQ(y_hi + 7 > r.last_free_row, over_the_wall);
  }
}

TEST(ArenaEvents, PickTakesXFromTheFirstDraw) {
  open_screen(480);
  pc::srand(31337);
  const sk::spawn_point p = sk::pick_spawn_point(2);
  reference_lcg lcg{31337};
  const int first = lcg.next(), second = lcg.next();
  EXPECT_EQ(p.x, 114 + first % 396);
  EXPECT_EQ(p.y, 112 + second % 148);
}

// At 640 x 350 a club low in the small arena has its last rows on the bottom wall.
TEST(ArenaEvents, SmallArenaClubOnTheBottomWallAt350) {
  const region r = region_at(350, 1);
  const unsigned seed = find_seed(r, 200, [](const tick_draws& d) {
    // 164 is the lowest place a club can take here (120 + 45 - 1), so its rows 6 and 7 fall on 170
    // and 171.
    return d.obstacle_roll < 10 && d.obstacle_y == 164;
  });
  reference_lcg lcg{seed};
  const tick_draws d = predict(lcg, r, 200);
  open_screen(350);
  pc::setcolor(15);
  pc::setlinestyle(0, 10, 3);
  pc::line(486, 171, 150, 171);  // the small arena's bottom wall: rows 170 to 172
  pc::srand(seed);
  sk::roll_arena_events(settings(1, 4, 0));
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 8; ++col)
      EXPECT_EQ(pc::getpixel(d.obstacle_x + col, 164 + row), club_bit(col, row) ? 15 : 0);
  // The wall must stay solid white, which it would not if the glyph's unset bits were drawn in
  // black.
  for (int y = 170; y <= 172; ++y)
    for (int x = 150; x <= 486; ++x) ASSERT_EQ(pc::getpixel(x, y), 15) << x << "," << y;
  EXPECT_EQ(pc::getpixel(d.obstacle_x, 173), 0);
}

// Over many seeded ticks each event comes as often as its odds allow, within 5 sigma.
TEST(ArenaEvents, OddsOverManyTicks) {
  // obstacle_share counts the raw draws out of 32768 that give a roll under 10. At odds 1200 these
  // are 0 to 273, hence 274; for points, at 800, there are 410.
  struct row { std::int16_t obstacle_level; int odds; int obstacle_share; };
  const row rows[] = {{2, 1200, 274}, {3, 600, 547}, {4, 200, 1639}};
  constexpr int ticks = 200000;
  int club_col = 0, club_row = 0;
  // Finds the glyph's first set pixel, row by row, as the mark of a club. The search relies on
  // there being one.
  while (!club_bit(club_col, club_row)) {
    if (++club_col == 8) { club_col = 0; ++club_row; }
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.obstacle_level);
    open_screen(480);
    const unsigned seed = 2024u + static_cast<unsigned>(r.obstacle_level);
    pc::srand(seed);
    // Seeded once and kept in step: game and reference both take six draws a tick, so one draw too
    // few would put all later predictions out.
    reference_lcg lcg{seed};
    const region reg = region_at(480, 3);
    int obstacles = 0, points = 0;
    for (int tick = 0; tick < ticks; ++tick) {
      sk::roll_arena_events(settings(3, r.obstacle_level, 1));
      const tick_draws d = predict(lcg, reg, r.odds);
      // A found mark is wiped at once, or a later tick that picks the same place would count it
      // again.
      if (pc::getpixel(d.point_x, d.point_y) == 14) {
        ++points;
        pc::putpixel(d.point_x, d.point_y, 0);
      }
      if (pc::getpixel(d.obstacle_x + club_col, d.obstacle_y + club_row) == 15) {
        ++obstacles;
        pc::setcolor(0);
        pc::outtextxy(d.obstacle_x, d.obstacle_y, "\x05");
      }
    }
    // The count is binomial. For points p is 410 / 32768, so the mean over 200000 ticks is about
    // 2502 and sigma about 50, and a count some 248 away still passes.
    auto within = [](int count, int share) {
      const double p = share / 32768.0;
      const double mean = ticks * p, sigma = std::sqrt(ticks * p * (1 - p));
      return std::abs(count - mean) < 5 * sigma;
    };
    EXPECT_TRUE(within(obstacles, r.obstacle_share)) << obstacles;
    EXPECT_TRUE(within(points, 410)) << points;
  }
}

}  // namespace
