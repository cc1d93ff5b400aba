// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "rules/game_settings.h"

namespace {

// The six settings start at 0, which is none of the expected defaults, so a field the call leaves
// alone fails its check. The 77 is a mark that has to come through unchanged.
TEST(Settings, DefaultsAreTheStartValues) {
  sk::game_settings s{0, 0, 0, 0, 0, 0, 77};
  sk::set_default_settings(s);
  EXPECT_EQ(s.sound_on, 1);
  EXPECT_EQ(s.arena_size, 2);
  EXPECT_EQ(s.obstacle_level, 2);
  EXPECT_EQ(s.speed_level, 3);
  EXPECT_EQ(s.slow_points_on, 1);
  EXPECT_EQ(s.control_mode, 1);
  EXPECT_EQ(s.tick_delay, 77) << "the tick delay is left to the menu";
}

// Only exactly 1 turns to 0. The rows with 2 and -1 tell this from plain arithmetic: 1 - x would
// give -1 and 2 there.
TEST(Settings, ToggleTurnsOneToZeroAndAnythingElseToOne) {
  struct { std::int16_t before, after; } cases[] = {{1, 0}, {0, 1}, {2, 1}, {-1, 1}};
  for (auto c : cases) {
    std::int16_t field = c.before;
    sk::toggle_setting(field);
    EXPECT_EQ(field, c.after) << "from " << c.before;
  }
}

TEST(Settings, CycleStepsAndWrapsPastTheHighest) {
  struct { std::int16_t start, highest; std::vector<std::int16_t> steps; } cases[] = {
      {3, 5, {4, 5, 1, 2, 3}},     // speed from the default
      {1, 4, {2, 3, 4, 1}},        // control mode
      {2, 3, {3, 1, 2}},           // arena size
      {1, 4, {2, 3, 4, 1, 2}},     // obstacles
  };
  // The field is not reset between steps, so each row walks one sequence: from 3 with highest 5 it
  // goes 4, 5, then 1, never 0.
  for (const auto& c : cases) {
    std::int16_t field = c.start;
    for (std::int16_t expected : c.steps) {
      sk::cycle_setting(field, c.highest);
      EXPECT_EQ(field, expected) << "cycle of " << c.highest << " from " << c.start;
    }
  }
}

TEST(Settings, TickDelayPerSpeed) {
  // Levels count from 1, hence the index level - 1: level 4 reads the fourth entry, 7.
  const std::int16_t expected[] = {60, 40, 20, 7, 1};
  for (std::int16_t level = 1; level <= 5; ++level)
    EXPECT_EQ(sk::tick_delay_for(level), expected[level - 1]) << "speed " << level;
}

}  // namespace
