// SPDX-License-Identifier: GPL-2.0-or-later
// Sleeping past a delay's deadline: to a later tick's end, before the frame grid's next
// beat after the deadline and within the allowance, and the ticks after such a sleep do not look at the
// display until the one whose end passes the wake-up.
#include "hosts/sdl/run_behind.h"

#include <gtest/gtest.h>

namespace {

using pc::sdl::burst_grace_us;
using pc::sdl::running_behind;
using pc::sdl::wake_after;

TEST(RunBehind, TheWakeIsATicksEndBeforeTheNextBeatWithinTheAllowance) {
  struct {
    std::uint64_t deadline, length, last_beat, period, allowed, wake;
  } cases[] = {
      {1000, 1000, 0, 16667, 8000, 9000},          // beat far off: the allowance
      {10000, 1000, 0, 16667, 8000, 16000},        // the tick before the beat
      {16667, 1000, 0, 16667, 8000, 24667},        // a beat on the deadline is this wait's
      {16000, 1000, 0, 16667, 8000, 16000},        // the beat within the next tick
      {15667, 1000, 0, 16667, 8000, 15667},        //   also at that tick's very end
      {15666, 1000, 0, 16667, 8000, 16666},        // one tick, then the beat's wait
      {40000, 1000, 0, 16667, 8000, 48000},        // beats gone by (the page stood)
      {1000, 1000, 0, 16667, 2000, 3000},          // tones streamed: less allowed
      {7000, 7000, 0, 16667, 8000, 14000},         // 7 ms ticks: one tick on
      {7000, 7000, 0, 16667, 2000, 7000},          //   none while tones stream
      {20000, 20000, 0, 16667, 8000, 20000},       // ticks slower than the refresh
      {1000, 1000, 0, 0, 8000, 1000},              // no grid yet
      {1000, 1000, 0, 16667, 0, 1000},             // nothing allowed
      {100500, 1000, 100000, 6944, 8000, 106500},  // 144 Hz
  };
  for (const auto& c : cases) {
    const std::uint64_t w = wake_after(c.deadline, c.length, c.last_beat, c.period, c.allowed);
    EXPECT_EQ(w, c.wake) << c.deadline << " " << c.length << " " << c.period << " " << c.allowed;
    EXPECT_EQ((w - c.deadline) % c.length, 0u);
    EXPECT_LE(w, c.deadline + c.allowed);
  }
}

TEST(RunBehind, TicksBeforeTheWakeUpDoNotLookTheOneAcrossItDoes) {
  // Woke at 9000 from a sleep past the deadline 1000; ticks of 1000 us catch up.
  const std::uint64_t woke = 9000;
  for (std::uint64_t game = 1000; game <= 9000; game += 1000) {
    const bool behind = running_behind(woke, game, 1000, woke + 20);
    EXPECT_EQ(behind, game + 1000 <= woke) << game;
  }
  // The last tick of the burst (its end past the wake-up) looks: a key read then came
  // within that tick.
  EXPECT_FALSE(running_behind(woke, 8500, 1000, woke + 20));
  // No sleep past a deadline: always looks.
  EXPECT_FALSE(running_behind(0, 1000, 1000, 50000));
  // A burst that has not caught up after the grace (the game loops on its own): looks.
  EXPECT_TRUE(running_behind(woke, 2000, 1000, woke + burst_grace_us));
  EXPECT_FALSE(running_behind(woke, 2000, 1000, woke + burst_grace_us + 1));
}

}  // namespace
