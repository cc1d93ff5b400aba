// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/stream_clock.h"

namespace pc::detail {

namespace {

constexpr std::int64_t ns_per_s = 1'000'000'000;

// Quotient rounded down and the remainder that goes with it, for either sign.
std::int64_t floor_div(std::int64_t a, std::int64_t b, std::int64_t& rem) {
  std::int64_t q = a / b;
  rem = a - q * b;
  if (rem < 0) {
    --q;
    rem += b;
  }
  return q;
}

std::int64_t to_samples(std::int64_t ns, int rate) {
  const bool negative = ns < 0;
  const std::int64_t magnitude = negative ? -ns : ns;
  const std::int64_t n = (magnitude / ns_per_s) * rate + ((magnitude % ns_per_s) * rate + ns_per_s / 2) / ns_per_s;
  return negative ? -n : n;
}

void restart_window(stream_pace& p) { p.window_seen = 0; }

}  // namespace

std::int64_t time_of(const stream_clock& c, std::int64_t sample) {
  // Split so that a long run cannot overflow.
  std::int64_t rem = 0;
  const std::int64_t seconds = floor_div(sample - c.shift, c.rate, rem);
  return c.origin_ns + seconds * ns_per_s + (rem * ns_per_s + c.rate - 1) / c.rate;
}

std::int64_t sample_for(const stream_clock& c, std::int64_t at_ns) {
  std::int64_t rem = 0;
  const std::int64_t seconds = floor_div(at_ns - c.origin_ns, ns_per_s, rem);
  return seconds * c.rate + rem * c.rate / ns_per_s + c.shift;
}

void start_stream(stream_pace& p, int rate, std::int64_t now_ns, std::int64_t position, std::int64_t frames) {
  p.clock = stream_clock{rate, 0, 0};
  p.clock.origin_ns = now_ns - p.settings.target_ns - time_of(p.clock, position + frames);
  p.started = true;
  p.planned = 0;
  restart_window(p);
}

std::int64_t block_lag(const stream_pace& p, std::int64_t now_ns, std::int64_t position, std::int64_t frames) {
  return now_ns - time_of(p.clock, position + frames);
}

void pace_block(stream_pace& p, std::int64_t lag_ns, std::int64_t position, bool quiet,
                std::int64_t next_change_ns) {
  const stream_pace_settings& s = p.settings;
  const int rate = p.clock.rate;
  // The block's end far ahead of what is known: at once.
  if (lag_ns < -s.target_ns || (lag_ns < 0 && quiet)) {
    const std::int64_t n = to_samples(s.target_ns - lag_ns, rate);
    p.clock.shift += n;
    (quiet ? p.quiet_in : p.forced_in) += static_cast<std::uint64_t>(n);
    p.planned = 0;
    restart_window(p);
    return;
  }
  if (p.window_seen == 0 || lag_ns < p.window_least_ns) p.window_least_ns = lag_ns;
  if (++p.window_seen < s.window) {
    if (p.planned == 0 || !quiet) return;
  } else {
    // A run of blocks is through: its least lag is how far behind the stream lies.
    // One late block (a busy machine) does not count, only what lasts a whole run.
    const std::int64_t least = p.window_least_ns;
    const std::int64_t off = least - s.target_ns;
    p.planned = off > s.tolerance_ns || off < -s.tolerance_ns ? -to_samples(off, rate) : 0;
    restart_window(p);
    if (least > s.late_limit_ns && !quiet) {
      p.clock.shift += p.planned;
      p.forced_out += static_cast<std::uint64_t>(-p.planned);
      p.planned = 0;
      return;
    }
  }
  if (p.planned == 0 || !quiet) return;
  // What is put in or left out moves the lag of the blocks seen so far in this run too.
  const std::int64_t before = time_of(p.clock, position);
  if (p.planned > 0) {
    p.clock.shift += p.planned;
    p.quiet_in += static_cast<std::uint64_t>(p.planned);
    p.planned = 0;
  } else {
    // Leaving out n samples from `position` skips the stream's time up to that of
    // position + n: no further than the next change.
    std::int64_t n = -p.planned;
    if (next_change_ns != INT64_MAX) {
      const std::int64_t room = sample_for(p.clock, next_change_ns) - position;
      if (room < n) n = room > 0 ? room : 0;
    }
    p.clock.shift -= n;
    p.quiet_out += static_cast<std::uint64_t>(n);
    p.planned += n;
  }
  p.window_least_ns += before - time_of(p.clock, position);
}

}  // namespace pc::detail
