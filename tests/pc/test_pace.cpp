// SPDX-License-Identifier: GPL-2.0-or-later
// The pace of delay that every host keeps: a delay counts from where the last one ended
// while that was at most keep_up_us ago, so the game's work and a late wake-up cost
// nothing; later, it counts from now, so a stall is forgotten, never made up.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/pace.h"

namespace {

using pc::detail::delay_deadline;
using pc::detail::delay_ended;
using pc::detail::keep_up_us;
using pc::detail::pace;

// A run of `ticks` delays of `ms` each, `work_us` of the game's own work before each,
// every wake-up `late_us` after its deadline (below 0: early). Returns when the last
// delay ended.
std::int64_t run(int ticks, std::uint16_t ms, std::int64_t late_us, std::int64_t work_us) {
  pace p;
  std::int64_t now = 1000000;  // any start: the host's clock is not at 0
  const std::int64_t start = now;
  for (int i = 0; i < ticks; ++i) {
    now += work_us;
    const auto deadline = static_cast<std::int64_t>(delay_deadline(p, static_cast<std::uint64_t>(now), ms));
    if (deadline > now) now = deadline + late_us;  // the host wakes, late or early
    delay_ended(p, static_cast<std::uint64_t>(deadline));
  }
  return now - start;
}

struct pace_case {
  const char* what;
  std::uint16_t ms;
  std::int64_t late_us, work_us;
  double expected_us_per_tick;  // the average tick the game must keep
};

class pace_cases : public ::testing::TestWithParam<pace_case> {};

TEST_P(pace_cases, AverageTick) {
  const pace_case& c = GetParam();
  const int ticks = 10000;
  const double per_tick = static_cast<double>(run(ticks, c.ms, c.late_us, c.work_us)) / ticks;
  EXPECT_NEAR(per_tick, c.expected_us_per_tick, c.expected_us_per_tick * 0.001) << c.what;
}

constexpr auto limit = static_cast<std::int64_t>(keep_up_us);

INSTANTIATE_TEST_SUITE_P(
    all, pace_cases,
    ::testing::Values(
        pace_case{"on time", 20, 0, 0, 20000},
        pace_case{"1 ms ticks, the host wakes 3 ms late", 1, 3000, 0, 1000},
        pace_case{"1 ms ticks, 4 ms late, 50 us of the game's work", 1, 4000, 50, 1000},
        pace_case{"20 ms ticks, 1 ms late", 20, 1000, 0, 20000},
        pace_case{"20 ms ticks, 5 ms of work", 20, 0, 5000, 20000},
        pace_case{"20 ms ticks, 0.4 ms early", 20, -400, 0, 20000},
        pace_case{"1 ms ticks, 0.4 ms early", 1, -400, 0, 1000},
        // Later than the limit: nothing is made up, each tick lasts as long as it took.
        pace_case{"a wake-up far later than the limit", 1, limit + 10000, 0, 1000 + limit + 10000},
        pace_case{"work longer than the limit", 20, 0, limit + 5000, 20000 + limit + 5000}));

TEST(Pace, ALongStallIsForgottenNotMadeUp) {
  pace p;
  const std::uint64_t deadline = delay_deadline(p, 0, 20);
  delay_ended(p, deadline);
  const std::uint64_t after_stall = 5000000;  // the machine stalled, the page was hidden
  // The next delay waits its whole length: no burst of ticks.
  EXPECT_EQ(delay_deadline(p, after_stall, 20), after_stall + 20000);
}

TEST(Pace, ASmallLatenessIsMadeUpByTheNextDelays) {
  pace p;
  std::uint64_t deadline = delay_deadline(p, 0, 1);
  delay_ended(p, deadline);
  std::uint64_t now = 5000;  // woke 4 ms late
  EXPECT_EQ(pc::detail::game_time(p, now), 1000u) << "the game's time is where the delay ended";
  int at_once = 0;
  for (int i = 0; i < 5; ++i) {
    deadline = delay_deadline(p, now, 1);
    if (deadline <= now)
      ++at_once;
    else
      now = deadline;
    delay_ended(p, deadline);
  }
  EXPECT_EQ(at_once, 4);
  EXPECT_EQ(now, 6000u);
}

TEST(Pace, ABusyMachinesStallIsMadeUp) {
  // 1 ms ticks; once, the woken game waits 60 ms for a core.
  pace p;
  std::uint64_t now = 0;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t deadline = delay_deadline(p, now, 1);
    now = deadline > now ? deadline : now;
    if (i == 50) now += 60000;
    delay_ended(p, deadline);
  }
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t deadline = delay_deadline(p, now, 1);
    now = deadline > now ? deadline : now;
    delay_ended(p, deadline);
  }
  EXPECT_EQ(now, 300000u) << "300 ticks in 300 ms: the stall cost the pace nothing";
}

TEST(Pace, TheGamesTimeStandsStillWhileItWorks) {
  pace p;
  delay_ended(p, delay_deadline(p, 100, 20));
  EXPECT_EQ(pc::detail::game_time(p, 20100), 20100u);
  EXPECT_EQ(pc::detail::game_time(p, 20100 + keep_up_us), 20100u) << "at the limit: still the delay's end";
  EXPECT_EQ(pc::detail::game_time(p, 20101 + keep_up_us), 20101u + keep_up_us) << "past it: now";
  EXPECT_EQ(delay_deadline(p, 20200 + keep_up_us, 1), 20101u + keep_up_us + 1000u)
      << "and the next delay counts from there";
}

TEST(Pace, AWaitForAKeyStartsAfresh) {
  pace p;
  delay_ended(p, delay_deadline(p, 0, 20));
  pc::detail::beat_lost(p);
  EXPECT_EQ(delay_deadline(p, 25000, 20), 45000u) << "from now, though the last delay ended 5 ms ago";
}

}  // namespace
