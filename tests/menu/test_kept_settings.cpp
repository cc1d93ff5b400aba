// SPDX-License-Identifier: GPL-2.0-or-later
// The menu's choices kept for the next start: recalled at start-up only when kept (and
// only values in range), told at each menu key; nothing at all without a keeper.
#include "menu/kept_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/kept_choices.h"
#include "rules/game_settings.h"

namespace {

std::vector<pc::kept_choices> told;
void tell(const pc::kept_choices& c) { told.push_back(c); }

class KeptSettings : public ::testing::Test {
 protected:
  void TearDown() override { pc::keep_choices_with({}, nullptr); }
};

TEST_F(KeptSettings, NothingKeptTheDefaultsStand) {
  sk::game_settings s{};
  sk::set_default_settings(s);
  const sk::game_settings before = s;
  sk::recall_kept_settings(s);
  EXPECT_EQ(s.sound_on, before.sound_on);
  EXPECT_EQ(s.arena_size, before.arena_size);
  EXPECT_EQ(s.control_mode, before.control_mode);
  told.clear();
  sk::keep_settings(s);  // no keeper: nobody told
  EXPECT_TRUE(told.empty());
}

TEST_F(KeptSettings, RecalledInRangeAndToldOncePerChange) {
  pc::kept_choices kept;
  const std::int16_t values[pc::kept_choice_count] = {0, 3, 9, 5, 0, 4};  // obstacles 9: out of range
  for (int i = 0; i < pc::kept_choice_count; ++i) kept.values[i] = values[i];
  pc::choice_keeper keeper;
  keeper.choices_changed = tell;
  pc::keep_choices_with(keeper, &kept);
  sk::game_settings s{};
  sk::set_default_settings(s);
  sk::recall_kept_settings(s);
  EXPECT_EQ(s.sound_on, 0);
  EXPECT_EQ(s.arena_size, 3);
  EXPECT_EQ(s.obstacle_level, sk::default_obstacle_level) << "out of range: the default stays";
  EXPECT_EQ(s.speed_level, 5);
  EXPECT_EQ(s.tick_delay, sk::tick_delay_for(5));
  EXPECT_EQ(s.slow_points_on, 0);
  EXPECT_EQ(s.control_mode, sk::mode_demo);
  told.clear();
  sk::keep_settings(s);
  sk::keep_settings(s);  // the same again: not told twice
  s.sound_on = 1;
  sk::keep_settings(s);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].values[0], 1);
  EXPECT_EQ(told[1].values[1], 3);
}

}  // namespace
