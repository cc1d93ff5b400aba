// SPDX-License-Identifier: GPL-2.0-or-later
// The opening turn counted by the real tick loop: the large arena with nothing in it,
// both players running straight until their one blind turn.
#include <gtest/gtest.h>

#include <cstdint>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "rules/layout.h"

namespace {

using sk::player_id;

struct turn_row {
  std::int16_t control_mode;
  player_id who;
  int tick;
};

TEST(ComputerOpeningInPlay, TurnComesInTick102Or112) {
  const turn_row rows[] = {
      {2, player_id::green, 102},
      {3, player_id::blue, 102},
      {4, player_id::green, 112},
      {4, player_id::blue, 102},
  };
  for (const turn_row& r : rows) {
    for (long clock : {100L, 2000L, 40000L}) {
      SCOPED_TRACE(testing::Message() << "mode " << r.control_mode
                                      << (r.who == player_id::green ? " green" : " blue") << " clock " << clock);
      pc::headless::machine m;
      m.clock_seconds = clock;
      pc::headless::reset(m);
      int driver = 0, graphics_mode = 0;
      pc::initgraph(&driver, &graphics_mode, "");
      sk::compute_layout();
      sk::game_settings s{};
      sk::set_default_settings(s);
      s.sound_on = 0;
      s.arena_size = 3;
      s.obstacle_level = 1;
      s.slow_points_on = 0;
      s.control_mode = r.control_mode;
      s.tick_delay = 1;

      sk::match_state match{};
      pc::cleardevice();
      sk::setup_round(match, s);
      const sk::player_state& p = sk::player_of(match, r.who);
      const std::int16_t start = p.heading;
      int turned_in = 0;
      for (int tick = 1; tick <= 130 && turned_in == 0; ++tick) {
        ASSERT_EQ(sk::run_tick(s, match), sk::tick_continue) << "tick " << tick;
        if (p.heading != start) turned_in = tick;
      }
      EXPECT_EQ(turned_in, r.tick);
      EXPECT_EQ(p.opening_turn_pending, 0);
      // Nothing but the opening rule could have turned it in open arena.
      EXPECT_EQ(p.evasion_count, 0);
      EXPECT_EQ(p.far_watch, 1);
    }
  }
}

}  // namespace
