// SPDX-License-Identifier: GPL-2.0-or-later
// Keys typed ahead during play: the PC's buffer keeps fifteen, the round takes one a
// tick, so a burst of sixteen loses its last key and steers fifteen ticks later.
#include <gtest/gtest.h>

#include "match/tick_loop.h"
#include "match_support.h"
#include "support/headless_fixture.h"

namespace {

using namespace match_support;
namespace hl = pc::headless;

constexpr int row = 200;
constexpr int buffer_keys = 15;  // what a PC's keyboard buffer holds

using TypedAhead = support::headless_test;

TEST_F(TypedAhead, ABurstOfSixteenKeepsFifteenAndTheRoundTakesOneATick) {
  const sk::game_settings s = quiet(2, 1);  // both players by keys
  sk::match_state m{};
  open_round(m, s);
  place(m.green, 100, row, 2);  // to the right
  place(m.blue, 500, row, 4);   // to the left, far away
  // Fourteen keys that steer nobody, then green's "up" as the fifteenth and green's
  // "right" as the sixteenth, all in the same millisecond.
  for (int i = 0; i < buffer_keys - 1; ++i) hl::key_at(0, 'z');
  hl::key_at(0, 'q');
  hl::key_at(0, 'c');
  for (int tick = 1; tick <= buffer_keys - 1; ++tick) {
    ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue) << tick;
    ASSERT_EQ(m.green.heading, 2) << "tick " << tick << " read one of the keys that steer nobody";
  }
  EXPECT_EQ(m.green.x, 100 + buffer_keys - 1) << "green went on to the right, a pixel a tick";
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.heading, 1) << "the fifteenth key, read at the fifteenth tick, turned green up";
  EXPECT_EQ(m.green.y, row - 1);
  for (int tick = 0; tick < 5; ++tick) ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.heading, 1) << "the sixteenth key found the buffer full and was lost";
  EXPECT_EQ(m.green.y, row - 6);
  EXPECT_EQ(hl::keys_waiting(), 0);
}

}  // namespace
