// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker stream's clock and how it is held behind real time, with devices that
// take their blocks on time, slow, fast or bunched, simulated block by block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "pc/stream_clock.h"

namespace {

using pc::detail::block_lag;
using pc::detail::pace_block;
using pc::detail::sample_for;
using pc::detail::start_stream;
using pc::detail::stream_clock;
using pc::detail::stream_pace;
using pc::detail::time_of;

constexpr int rate = 48000;
constexpr std::int64_t frames = 256;
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t hour = 3'600'000 * ms;

TEST(StreamClock, StepsAreWholeSamplesWhereverTheyFall) {
  for (const stream_clock c : {stream_clock{rate, 5 * hour, 0}, stream_clock{rate, 5 * hour + 12345, -77},
                               stream_clock{rate, -hour, 1000}}) {
    for (std::int64_t t : {std::int64_t{0}, 7 * ms + 333, hour, -3 * ms}) {
      const std::int64_t a = sample_for(c, c.origin_ns + t);
      EXPECT_EQ(sample_for(c, c.origin_ns + t + 10 * ms) - a, 480);
      EXPECT_EQ(sample_for(c, c.origin_ns + t + 7 * ms) - a, 336);
      EXPECT_EQ(sample_for(c, c.origin_ns + t + 1 * ms) - a, 48);
    }
    // Each sample's time gives that sample back, before the origin too.
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{123457}, std::int64_t{-5}, std::int64_t{172'800'001}}) {
      EXPECT_EQ(sample_for(c, time_of(c, n)), n);
      EXPECT_EQ(sample_for(c, time_of(c, n) - 1), n - 1);
    }
  }
  const stream_clock plain{rate, 0, 0};
  EXPECT_EQ(time_of(plain, 480), 10 * ms);
  // A sample put in moves every later time one sample back.
  const stream_clock shifted{rate, 0, 1};
  EXPECT_EQ(sample_for(shifted, 10 * ms), 481);
}

// A device that takes block k at start + k * period * (1 + slow), plus `jitter(k)`;
// `quiet(k)` says whether nothing sounds at the block's start.
struct device {
  double slow = 0.0;
  std::function<std::int64_t(std::int64_t)> jitter = [](std::int64_t) { return 0; };
  std::function<bool(std::int64_t)> quiet = [](std::int64_t) { return true; };
};

struct run {
  std::int64_t least_lag = INT64_MAX, most_lag = INT64_MIN;
  stream_pace pace;
};

run simulate(const device& d, std::int64_t blocks) {
  run r;
  const std::int64_t start = 1000 * ms;
  const double period = static_cast<double>(frames) * 1e9 / rate * (1.0 + d.slow);
  std::int64_t position = 0;
  for (std::int64_t k = 0; k < blocks; ++k) {
    const std::int64_t now = start + static_cast<std::int64_t>(static_cast<double>(k) * period) + d.jitter(k);
    if (!r.pace.started) start_stream(r.pace, rate, now, position, frames);
    const std::int64_t lag = block_lag(r.pace, now, position, frames);
    pace_block(r.pace, lag, position, d.quiet(k), INT64_MAX);
    const std::int64_t after = block_lag(r.pace, now, position, frames);
    if (after < r.least_lag) r.least_lag = after;
    if (after > r.most_lag) r.most_lag = after;
    position += frames;
  }
  return r;
}

constexpr std::int64_t ten_minutes = 10 * 60 * rate / frames;

TEST(StreamPace, StartsTheTargetBehindAndStaysThereOnATrueDevice) {
  const run r = simulate(device{}, ten_minutes);
  const auto& s = r.pace.settings;
  EXPECT_LE(std::abs(r.least_lag - s.target_ns), 25'000);
  EXPECT_LT(r.most_lag - s.target_ns, 25'000);  // rounding of the block times only
  EXPECT_EQ(r.pace.quiet_in + r.pace.quiet_out + r.pace.forced_in + r.pace.forced_out, 0u);
}

TEST(StreamPace, DriftIsCorrectedInQuietBlocksAndNeverLetsTheLagStray) {
  struct row {
    double slow;
    bool leaves_out;
  };
  for (const row c : {row{1e-4, true}, row{-1e-4, false}, row{0.01, true}, row{-0.01, false}}) {
    SCOPED_TRACE(c.slow);
    // Quiet now and then: one block in ten.
    device d;
    d.slow = c.slow;
    d.quiet = [](std::int64_t k) { return k % 10 == 0; };
    const run r = simulate(d, ten_minutes);
    const auto& s = r.pace.settings;
    const double block_ns = static_cast<double>(frames) * 1e9 / rate;
    // The lag drifts for a run of blocks before the run shows it, another before the
    // correction is planned, and then waits for the next quiet block.
    const auto drift = static_cast<std::int64_t>(std::abs(c.slow) * block_ns * (2 * s.window + 10));
    EXPECT_GE(r.least_lag, s.target_ns - s.tolerance_ns - drift);
    EXPECT_LE(r.most_lag, s.target_ns + s.tolerance_ns + drift + 25'000);
    EXPECT_EQ(r.pace.forced_in + r.pace.forced_out, 0u);
    EXPECT_GT(c.leaves_out ? r.pace.quiet_out : r.pace.quiet_in, 0u);
    EXPECT_EQ(c.leaves_out ? r.pace.quiet_in : r.pace.quiet_out, 0u);
  }
}

TEST(StreamPace, WithoutQuietTheLimitsHoldAtTheCostOfATone) {
  for (const double slow : {0.01, -0.01}) {
    SCOPED_TRACE(slow);
    device d;
    d.slow = slow;
    d.quiet = [](std::int64_t) { return false; };  // a tone that never ends
    const run r = simulate(d, 20'000);
    const auto& s = r.pace.settings;
    const double block_ns = static_cast<double>(frames) * 1e9 / rate;
    EXPECT_LE(r.most_lag, s.late_limit_ns + static_cast<std::int64_t>(slow * block_ns * 2 * s.window));
    EXPECT_GE(r.least_lag, -s.target_ns);
    EXPECT_GT(slow > 0 ? r.pace.forced_out : r.pace.forced_in, 0u);
    EXPECT_EQ(r.pace.quiet_in + r.pace.quiet_out, 0u);
  }
}

TEST(StreamPace, BunchedBlocksWhileATonePlaysWaitForTheirWindow) {
  // Every fourth block comes 5 ms early, its end ahead of real time: the least lag of
  // each run says the stream should lie further behind; it is moved there in a quiet
  // block, and from then on every block is the target behind at least.
  device d;
  d.jitter = [](std::int64_t k) { return k % 4 == 3 ? -5 * ms : 0; };
  d.quiet = [](std::int64_t k) { return k > 1000 && k % 50 == 0; };
  const run first = simulate(d, 1000);
  EXPECT_LT(first.least_lag, 0);
  const run r = simulate(d, 20'000);
  EXPECT_EQ(r.pace.forced_in + r.pace.forced_out, 0u);
  EXPECT_GT(r.pace.quiet_in, 0u);
  // Put in once, in the first quiet block; the runs after it see the target.
  EXPECT_NEAR(static_cast<double>(r.pace.quiet_in), 5.0 * rate / 1000, 2.0);
}

TEST(StreamPace, SilenceLeftOutNeverReachesTheNextChange) {
  stream_pace p;
  start_stream(p, rate, 1000 * ms, 0, frames);
  p.planned = -100;
  const std::int64_t position = 256;
  const std::int64_t next_change = time_of(p.clock, position + 10);
  const std::int64_t before = sample_for(p.clock, next_change);
  pace_block(p, block_lag(p, 1000 * ms + 5 * ms, position, frames), position, true, next_change);
  EXPECT_EQ(p.quiet_out, 10u);
  EXPECT_EQ(sample_for(p.clock, next_change), before - 10);
  EXPECT_EQ(sample_for(p.clock, next_change), position);  // it now falls on the block's start
  EXPECT_EQ(p.planned, -90);                               // the rest at a later quiet block
}

}  // namespace
