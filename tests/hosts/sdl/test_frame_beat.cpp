// SPDX-License-Identifier: GPL-2.0-or-later
// The window's beat: the display's period (or the one asked for), the beats on a fixed
// grid from the first frame, never before their time, a beat just gone shown at once
// and one gone long ago skipped.
#include "hosts/sdl/frame_beat.h"

#include <gtest/gtest.h>

namespace {

using pc::sdl::frame_beat;
using pc::sdl::refresh_period_us;
using pc::sdl::take_beat;

TEST(FrameBeat, ThePeriodIsTheDisplaysOrTheOneAskedFor) {
  struct {
    int reported;
    const char* asked;
    std::uint64_t period;
  } cases[] = {
      {60, nullptr, 16667}, {144, nullptr, 6944}, {0, nullptr, 16667},  {75, "", 13333},
      {60, "144", 6944},    {60, "144x", 16667},  {60, "5000", 16667},  {1000, nullptr, 16667},
      {0, "30", 33333},     {59, nullptr, 16949},
  };
  for (const auto& c : cases)
    EXPECT_EQ(refresh_period_us(c.reported, c.asked), c.period) << c.reported << " " << (c.asked ? c.asked : "-");
}

// Waits of `tick` us one after another from `start`, each beginning `work` us after the
// last ended, a frame waiting at each: the beats taken.
std::vector<std::uint64_t> beats_of(std::uint64_t tick, std::uint64_t work, int waits) {
  frame_beat b;
  b.period_us = 16667;
  b.anchored = true;
  b.last_us = 1000000;
  std::vector<std::uint64_t> out;
  std::uint64_t now = 1000000 + work;
  for (int i = 0; i < waits; ++i) {
    std::uint64_t at = 0;
    if (take_beat(b, now, now + tick, at)) {
      EXPECT_LE(at, now + tick) << "inside the wait";
      EXPECT_GE(at + work, now) << "never a beat gone by inside an earlier wait";
      out.push_back(at);
    }
    pc::sdl::wait_ends_at(b, now + tick);
    now += tick + work;
  }
  return out;
}

TEST(FrameBeat, BeatsStayOnTheGridWhateverTheTick) {
  for (const std::uint64_t tick : {1000u, 7000u, 20000u, 60000u}) {
    SCOPED_TRACE(tick);
    const std::vector<std::uint64_t> beats = beats_of(tick, 5, 400000 / static_cast<int>(tick));
    ASSERT_GT(beats.size(), 5u);
    for (std::size_t i = 0; i < beats.size(); ++i) {
      EXPECT_EQ((beats[i] - 1000000) % 16667, 0u) << "beat " << i << " on the grid";
      if (i > 0) {
        EXPECT_GT(beats[i], beats[i - 1]);
      }
    }
    if (tick <= 16667) {
      // A picture that changes at least once a beat: every beat has its frame.
      EXPECT_EQ(beats.back() - beats.front(), 16667u * (beats.size() - 1));
    }
  }
}

TEST(FrameBeat, ABeatGoneInTheWorkIsShownAtOnceAndOneGoneInAWaitIsSkipped) {
  frame_beat b;
  b.period_us = 10000;
  b.anchored = true;
  b.last_us = 100000;
  pc::sdl::wait_ends_at(b, 109000);
  std::uint64_t at = 0;
  ASSERT_TRUE(take_beat(b, 110300, 111300, at));  // the beat went by 300 us ago, in the game's work
  EXPECT_EQ(at, 110000u);
  pc::sdl::wait_ends_at(b, 111300);
  ASSERT_TRUE(take_beat(b, 124000, 125000, at)) << "the game held back 12 ms: its beat, late, not skipped";
  EXPECT_EQ(at, 120000u);
  pc::sdl::wait_ends_at(b, 125000);
  pc::sdl::wait_ends_at(b, 145000);  // a wait with nothing to show: 130000 and 140000 went by in it
  EXPECT_FALSE(take_beat(b, 146000, 147000, at)) << "the next beat is 150000, not in this wait";
  pc::sdl::wait_ends_at(b, 147000);
  ASSERT_TRUE(take_beat(b, 148000, 165000, at));
  EXPECT_EQ(at, 150000u) << "the next beat, not the end of the wait";
  pc::sdl::wait_ends_at(b, 165000);
  pc::sdl::wait_ends_at(b, UINT64_MAX);  // a getch: told again when it ends
  EXPECT_EQ(b.stood_until_us, 165000u);
}

TEST(FrameBeat, TheFirstFrameAnchorsTheGrid) {
  frame_beat b;
  b.period_us = 10000;
  std::uint64_t at = 0;
  ASSERT_TRUE(take_beat(b, 5, 1000, at));
  EXPECT_EQ(at, 5u);
  ASSERT_TRUE(take_beat(b, 9000, 12000, at));
  EXPECT_EQ(at, 10005u);
}

}  // namespace
