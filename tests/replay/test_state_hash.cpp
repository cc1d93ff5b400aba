// SPDX-License-Identifier: GPL-2.0-or-later
// The state hash: kept row by row as the page changes, it is always the value of its
// definition; and every pixel, text cell and record field counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "replay/state_hash.h"
#include "support/headless_fixture.h"

namespace {

// The overrides come after set_default_settings, which would otherwise write over them. The demo
// mode lets the test run whole rounds without scripting a key.
sk::game_settings demo_settings() {
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;
  s.arena_size = 3;
  s.control_mode = sk::mode_demo;
  s.obstacle_level = 3;
  s.slow_points_on = 1;
  s.tick_delay = sk::tick_delay_for(3);
  return s;
}

class state_hash_test : public support::headless_test {};

TEST_F(state_hash_test, kept_row_by_row_it_equals_the_definition_all_through_a_match) {
  const sk::game_settings s = demo_settings();
  sk::match_state match{};
  pc::cleardevice();
  sk::setup_round(match, s);
  std::set<std::uint64_t> seen;
  int rounds = 1;
  // Ends at the first of three limits: 6000 ticks, the start of a fourth round, or a won match.
  for (int tick = 1; tick <= 6000 && rounds < 4; ++tick) {
    const sk::tick_result r = sk::run_tick(s, match);
    // Between two checks up to seven ticks of drawing pile up, so the kept rows must absorb many
    // changes at once. A tick that ends a round is checked as well, before the page is cleared.
    const bool checked = tick % 7 == 0 || r != sk::tick_continue;
    if (checked) {
      const std::uint64_t h = replay::state_hash(match);
      ASSERT_EQ(h, replay::state_hash_from_scratch(match)) << "at tick " << tick;
      seen.insert(h);
    }
    if (r == sk::tick_won) break;
    if (r != sk::tick_continue) {
      pc::cleardevice();
      sk::setup_round(match, s);
      ++rounds;
    }
  }
  // Play happened: several rounds, and the state moved at every tick looked at.
  EXPECT_GE(rounds, 2);
  // Two hashes that agreed but never moved would pass the comparison above; the count of distinct
  // values rules that out.
  EXPECT_GT(seen.size(), 100u);
}

TEST_F(state_hash_test, every_pixel_counts_and_putting_it_back_gives_the_same_hash) {
  sk::match_state match{};
  const std::uint64_t before = replay::state_hash(match);
  struct point {
    int x, y;
  };
  // The corners of the 640 by 480 page would show a first or last row or column left out of the
  // hash.
  for (const point p : {point{0, 0}, point{639, 0}, point{0, 479}, point{639, 479}, point{320, 240}, point{7, 8}}) {
    pc::putpixel(p.x, p.y, 5);
    EXPECT_NE(replay::state_hash(match), before) << p.x << "," << p.y;
    EXPECT_EQ(replay::state_hash(match), replay::state_hash_from_scratch(match));
    pc::putpixel(p.x, p.y, 0);
    EXPECT_EQ(replay::state_hash(match), before) << p.x << "," << p.y;
  }
}

TEST_F(state_hash_test, the_same_pixels_in_other_rows_are_another_page) {
  sk::match_state match{};
  pc::putpixel(10, 10, 4);
  const std::uint64_t one = replay::state_hash(match);
  // The old pixel goes first, so the two pages differ only in the row, 10 against 11, with column
  // and colour the same.
  pc::putpixel(10, 10, 0);
  pc::putpixel(10, 11, 4);
  EXPECT_NE(replay::state_hash(match), one);
}

TEST_F(state_hash_test, every_field_of_the_records_counts) {
  sk::match_state base{};
  const std::uint64_t h0 = replay::state_hash(base);
  // Every 16-bit field, by its place in the record (two players, then the match's own).
  constexpr int fields = static_cast<int>(sizeof(sk::match_state) / sizeof(std::int16_t));
  // A field added to the record stops the build here.
  static_assert(fields == 34);
  // Starting with the zero record's hash, the set catches both a field that is ignored and two
  // fields that hash alike when either holds 1.
  std::set<std::uint64_t> seen{h0};
  for (int i = 0; i < fields; ++i) {
    sk::match_state m{};
    reinterpret_cast<std::int16_t*>(&m)[i] = 1;
    const std::uint64_t h = replay::state_hash(m);
    EXPECT_TRUE(seen.insert(h).second) << "field " << i;
  }
}

TEST_F(state_hash_test, after_textmode_the_text_screen_and_its_cursor_count) {
  sk::match_state match{};
  pc::closegraph();
  pc::textmode(3);
  const std::uint64_t blank = replay::state_hash(match);
  // No cell changes here, so a new hash can come only from the cursor.
  pc::gotoxy(5, 7);
  const std::uint64_t moved = replay::state_hash(match);
  EXPECT_NE(moved, blank);
  pc::cprintf("X");
  EXPECT_NE(replay::state_hash(match), moved);
  EXPECT_EQ(replay::state_hash(match), replay::state_hash_from_scratch(match));
}

}  // namespace
