// SPDX-License-Identifier: GPL-2.0-or-later
// The page's pace: late timer wake-ups are made up by the following delays, small
// ones only; the game's own work still counts, as on a PC.
#include <gtest/gtest.h>

#include "hosts/web/pace.h"

namespace {

using pc::web::catch_up_limit_ms;
using pc::web::delay_deadline;
using pc::web::pace;
using pc::web::woke;

// A run of `ticks` delays of `ms` each, every wake-up `late_ms` after its deadline and
// `work_ms` of the game's own work between them. Returns when the last delay ended.
double run(int ticks, double ms, double late_ms, double work_ms) {
  pace p;
  double now = 0.0;
  for (int i = 0; i < ticks; ++i) {
    now += work_ms;
    const double deadline = delay_deadline(p, now, ms);
    if (deadline > now) now = deadline + late_ms;  // the timer fires late
    woke(p, deadline, now);
  }
  return now;
}

struct pace_case {
  const char* what;
  double ms, late, work;
  double expected_per_tick;  // the average tick length the game must keep
};

class pace_cases : public ::testing::TestWithParam<pace_case> {};

TEST_P(pace_cases, average_tick_is_delay_plus_work) {
  const pace_case& c = GetParam();
  const int ticks = 10000;
  const double per_tick = run(ticks, c.ms, c.late, c.work) / ticks;
  EXPECT_NEAR(per_tick, c.expected_per_tick, c.expected_per_tick * 0.001) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    all, pace_cases,
    ::testing::Values(
        pace_case{"on time", 20, 0, 0, 20}, pace_case{"1 ms ticks, timer 3 ms late", 1, 3, 0, 1},
        pace_case{"1 ms ticks, timer 4 ms late, 0.05 ms of work", 1, 4, 0.05, 1.05},
        pace_case{"20 ms ticks, timer 1 ms late", 20, 1, 0, 20},
        pace_case{"20 ms ticks, timer 0.4 ms early", 20, -0.4, 0, 20},
        pace_case{"1 ms ticks, timer 0.4 ms early", 1, -0.4, 0, 1},
        // Later than the limit: nothing is made up, each tick lasts as long as it took.
        pace_case{"a timer far later than the limit", 1, catch_up_limit_ms + 10, 0,
                  1 + catch_up_limit_ms + 10}));

TEST(pace, a_long_stall_is_forgotten_not_made_up) {
  pace p;
  double now = 0.0;
  double deadline = delay_deadline(p, now, 20);
  now = 5000.0;  // the tab was hidden
  woke(p, deadline, now);
  EXPECT_EQ(p.late_ms, 0.0);
  // The next delay waits its whole length: no burst of ticks.
  EXPECT_DOUBLE_EQ(delay_deadline(p, now, 20), now + 20);
}

TEST(pace, a_small_lateness_shortens_the_next_waits_until_made_up) {
  pace p;
  double deadline = delay_deadline(p, 0.0, 1);
  woke(p, deadline, 5.0);  // 4 ms late
  EXPECT_DOUBLE_EQ(p.late_ms, 4.0);
  EXPECT_DOUBLE_EQ(pc::web::game_time(p, 5.0), 1.0);
  // The game's time is 1 ms at 5 ms: four delays of 1 ms end at once, the fifth waits.
  double now = 5.0;
  int at_once = 0;
  for (int i = 0; i < 5; ++i) {
    deadline = delay_deadline(p, now, 1);
    if (deadline <= now) ++at_once;
    else now = deadline;
    woke(p, deadline, now);
  }
  EXPECT_EQ(at_once, 4);
  EXPECT_DOUBLE_EQ(now, 6.0);
  EXPECT_EQ(p.late_ms, 0.0);
}

TEST(pace, an_early_wake_up_lengthens_the_next_wait) {
  pace p;
  woke(p, 20.0, 19.6);
  EXPECT_DOUBLE_EQ(delay_deadline(p, 19.6, 20), 40.0);
  EXPECT_DOUBLE_EQ(pc::web::game_time(p, 19.6), 20.0);
  // Far earlier than a timer's rounding: no pace to keep (not a delay's wake-up).
  woke(p, 20.0, 10.0);
  EXPECT_EQ(p.late_ms, 0.0);
}

TEST(pace, a_key_wait_starts_afresh) {
  pace p;
  woke(p, 10.0, 30.0);
  ASSERT_GT(p.late_ms, 0.0);
  pc::web::forget_lateness(p);
  EXPECT_DOUBLE_EQ(delay_deadline(p, 100.0, 20), 120.0);
}

}  // namespace
