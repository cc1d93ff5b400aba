// SPDX-License-Identifier: GPL-2.0-or-later
// The random draws of every tick counted against what the tick order implies, with no
// recording involved: a recording holds only the seeds, so one extra or missing draw
// anywhere would make every later one differ. Seeded rounds on the headless backend.
//
// What the order implies: two draws at set-up (the start rows); in a tick, one draw for
// each opening turn made in it (tick 102 for a computer player, tick 112 for the green
// one in the demonstration), then none when the tick ends in a crash, else three for
// the obstacle (its x and y are drawn in every tick, before the roll) when there are
// obstacles, and three for the slowing point when slowing points are on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "rules/layout.h"

namespace {

constexpr int draws_at_setup = 2;
constexpr int draws_per_event = 3;  // x, y, roll
constexpr int opening_tick = 102;
constexpr int green_demo_opening_tick = 112;
constexpr int rounds_per_case = 3;
constexpr int tick_limit = 1000000;

int expected_draws(const sk::game_settings& s, int tick, bool crashed) {
  int draws = 0;
  const bool green_computer = s.control_mode == 2 || s.control_mode == 4;
  const bool blue_computer = s.control_mode == 3 || s.control_mode == 4;
  if (blue_computer && tick == opening_tick) ++draws;
  if (green_computer && tick == (s.control_mode == 4 ? green_demo_opening_tick : opening_tick)) ++draws;
  if (crashed) return draws;
  if (s.obstacle_level > 1) draws += draws_per_event;
  if (s.slow_points_on == 1) draws += draws_per_event;
  return draws;
}

struct draw_case {
  int height;
  std::int16_t arena_size, obstacle_level, slow_points_on, control_mode;
};

std::vector<draw_case> all_cases() {
  std::vector<draw_case> cases;
  for (int height : {480, 350})
    for (std::int16_t arena = 1; arena <= 3; ++arena)
      for (std::int16_t obstacles = 1; obstacles <= 4; ++obstacles)
        for (std::int16_t slow = 0; slow <= 1; ++slow)
          for (std::int16_t mode = 1; mode <= 4; ++mode) cases.push_back({height, arena, obstacles, slow, mode});
  return cases;
}

TEST(random_draws, every_tick_draws_what_the_tick_order_implies) {
  long seed = 17;
  int ticks_with_opening = 0, crash_ticks = 0;
  for (const draw_case& c : all_cases()) {
    pc::headless::machine m;
    m.height = c.height;
    m.clock_seconds = seed++ * 7919;
    pc::headless::reset(m);
    int driver = 0, mode = 0;
    pc::initgraph(&driver, &mode, "");
    sk::compute_layout();
    sk::game_settings s{};
    sk::set_default_settings(s);
    s.sound_on = 0;
    s.arena_size = c.arena_size;
    s.obstacle_level = c.obstacle_level;
    s.slow_points_on = c.slow_points_on;
    s.control_mode = c.control_mode;
    s.tick_delay = sk::tick_delay_for(5);
    const std::string name = "height " + std::to_string(c.height) + ", arena " + std::to_string(c.arena_size) +
                             ", obstacles " + std::to_string(c.obstacle_level) + ", slowing points " +
                             std::to_string(c.slow_points_on) + ", control " + std::to_string(c.control_mode);

    sk::match_state match{};
    for (int round = 0; round < rounds_per_case; ++round) {
      pc::cleardevice();
      std::uint64_t before = pc::headless::rand_calls();
      sk::setup_round(match, s);
      ASSERT_EQ(pc::headless::rand_calls() - before, static_cast<std::uint64_t>(draws_at_setup)) << name;
      for (int tick = 1;; ++tick) {
        ASSERT_LT(tick, tick_limit) << name;
        before = pc::headless::rand_calls();
        const sk::tick_result r = sk::run_tick(s, match);
        const auto draws = static_cast<int>(pc::headless::rand_calls() - before);
        ASSERT_EQ(draws, expected_draws(s, tick, r == sk::tick_crash)) << name << ", round " << round + 1
                                                                      << ", tick " << tick;
        if (tick == opening_tick || tick == green_demo_opening_tick) ++ticks_with_opening;
        if (r == sk::tick_crash) ++crash_ticks;
        if (r == sk::tick_won) match.green_score = match.blue_score = 0;
        if (r != sk::tick_continue) break;
      }
    }
  }
  // The cases reach the opening turns and the crash ticks they are meant to test.
  EXPECT_GT(ticks_with_opening, 100);
  EXPECT_GT(crash_ticks, 400);
}

}  // namespace
