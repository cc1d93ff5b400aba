// SPDX-License-Identifier: GPL-2.0-or-later
// The game's clock: still while held (a stop), going on from where it stood after, and a
// stop noticed only afterwards left out of it.
#include "hosts/sdl/game_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace pc::sdl;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

constexpr std::uint64_t ms_ns = 1'000'000;

TEST(SdlGameClock, StandsStillWhileHeldAndGoesOnFromThere) {
  const std::uint64_t lag_before = game_clock_lag_ns();
  game_clock_hold_now();
  const std::uint64_t held_at = game_clock_ns();
  sleep_ms(30);
  EXPECT_EQ(game_clock_ns(), held_at);
  // A second hold (another kind of stop) inside the first counts once.
  game_clock_hold_now();
  sleep_ms(10);
  game_clock_release_now();
  EXPECT_EQ(game_clock_ns(), held_at);
  game_clock_release_now();
  const std::uint64_t after = game_clock_ns();
  EXPECT_GE(after, held_at);
  EXPECT_LT(after - held_at, 5 * ms_ns);
  EXPECT_GE(game_clock_lag_ns() - lag_before, 40 * ms_ns);
  // And it runs again.
  sleep_ms(10);
  EXPECT_GE(game_clock_ns() - after, 10 * ms_ns);
}

TEST(SdlGameClock, AStopSeenOnlyAfterwardsIsLeftOut) {
  game_clock_ns();  // a reading just before the "stop"
  sleep_ms(60);     // nobody reads: as if the process was stopped
  const std::uint64_t lag_before = game_clock_lag_ns();
  game_clock_skip_unlived(system_clock_ns(), 30 * ms_ns);
  const std::uint64_t skipped = game_clock_lag_ns() - lag_before;
  EXPECT_GE(skipped, 55 * ms_ns);
  EXPECT_LT(skipped, 120 * ms_ns);
  // Told twice (the signal, then a wait that noticed it): counted once.
  game_clock_skip_unlived(system_clock_ns(), 30 * ms_ns);
  EXPECT_EQ(game_clock_lag_ns() - lag_before, skipped);
}

TEST(SdlGameClock, ShortGapsAreOrdinaryWaits) {
  game_clock_ns();
  const std::uint64_t read_at = system_clock_ns();
  sleep_ms(10);
  const std::uint64_t lag_before = game_clock_lag_ns();
  // The gap is a short one against a limit above it, however late a busy machine woke
  // the sleeper.
  const std::uint64_t now = system_clock_ns();
  const std::uint64_t limit = std::max<std::uint64_t>(30 * ms_ns, now - read_at + 20 * ms_ns);
  game_clock_skip_unlived(now, limit);
  EXPECT_EQ(game_clock_lag_ns(), lag_before);
}

}  // namespace
