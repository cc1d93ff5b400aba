// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's stream against the wall clock: the sample a change of the speaker takes
// effect at, and how the stream is held a short, steady way behind real time however
// the device takes its blocks (early, late, or at a rate of its own).
// Pure code: no device, no clock of its own.
#pragma once

#include <cstdint>

namespace pc::detail {

// Sample n stands for wall time origin + (n - shift) / rate. Corrections move whole
// samples (shift), so a change stays a whole number of samples from the next: 10 ms are
// 480 samples at 48000 Hz, wherever they fall.
struct stream_clock {
  int rate = 48000;
  std::int64_t origin_ns = 0;
  std::int64_t shift = 0;  // samples put in (+) or left out (-) since the start
};

// Wall time of sample n (rounded up, so that sample_for gives n back).
std::int64_t time_of(const stream_clock& c, std::int64_t sample);
// The sample a change made at `at_ns` takes effect at (rounded down).
std::int64_t sample_for(const stream_clock& c, std::int64_t at_ns);

// How far behind real time the stream is held, measured at the end of each block as the
// device takes it ("lag"): at least `target` in every block, so that every change of
// the speaker within a block is known when the block is made. The least lag of each run
// of `window` blocks is brought back to `target` when it strays more than `tolerance`:
// in a quiet stretch, by leaving out or putting in silence. A whole run beyond
// `late_limit`, or a block whose end is still ahead of real time by more than `target`,
// cannot wait for quiet: the correction falls where it must. The target leaves room for
// a game thread that wakes a few milliseconds late on a busy machine.
struct stream_pace_settings {
  std::int64_t target_ns = 4'000'000;
  std::int64_t tolerance_ns = 500'000;
  std::int64_t late_limit_ns = 9'000'000;
  int window = 16;
};

struct stream_pace {
  stream_pace_settings settings;
  stream_clock clock;
  bool started = false;
  std::int64_t window_least_ns = 0;
  int window_seen = 0;
  std::int64_t planned = 0;  // samples to put in (+) or leave out (-) at the next quiet block
  // What was done, for the benchmarks.
  std::uint64_t quiet_in = 0, quiet_out = 0, forced_in = 0, forced_out = 0;
};

// The first block, from sample `position`, `frames` long, taken at `now_ns`: the stream
// starts `target` behind.
void start_stream(stream_pace& p, int rate, std::int64_t now_ns, std::int64_t position, std::int64_t frames);

// How far the end of the block [position, position + frames) lies behind `now_ns`.
std::int64_t block_lag(const stream_pace& p, std::int64_t now_ns, std::int64_t position, std::int64_t frames);

// Each block, once its lag is known: counts it into the run of blocks and corrects the
// clock where it may. `quiet`: nothing sounds or fades at `position`. `next_change_ns`:
// the time of the first change not yet placed (INT64_MAX: none), which a left-out
// stretch must not reach, so no tone is cut short.
void pace_block(stream_pace& p, std::int64_t lag_ns, std::int64_t position, bool quiet,
                std::int64_t next_change_ns);

}  // namespace pc::detail
