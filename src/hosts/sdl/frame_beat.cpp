// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/frame_beat.h"

#include <cstdlib>

namespace pc::sdl {

std::uint64_t refresh_period_us(int reported_hz, const char* asked) {
  int hz = reported_hz;
  if (asked && *asked) {
    char* end = nullptr;
    const long value = std::strtol(asked, &end, 10);
    if (end && *end == '\0' && value >= lowest_refresh_hz && value <= highest_refresh_hz) hz = static_cast<int>(value);
  }
  if (hz < lowest_refresh_hz || hz > highest_refresh_hz) hz = default_refresh_hz;
  const auto rate = static_cast<std::uint64_t>(hz);
  return (1000000u + rate / 2) / rate;
}

bool take_beat(frame_beat& b, std::uint64_t now_us, std::uint64_t until_us, std::uint64_t& show_at_us) {
  if (!b.anchored || b.period_us == 0) {
    b.anchored = true;
    b.last_us = now_us;
    show_at_us = now_us;
    return true;
  }
  std::uint64_t due = b.last_us + b.period_us;
  if (due <= b.stood_until_us) {
    // The beat went by inside an earlier wait, while the picture stood: gone, as are any
    // after it that went by then too.
    due += ((b.stood_until_us - due) / b.period_us + 1) * b.period_us;
  }
  // A beat that went by since (in the game's work, or while the machine held the game
  // back): the latest of them, at once.
  if (now_us > due) due += (now_us - due) / b.period_us * b.period_us;
  b.last_us = due - b.period_us;
  if (due > until_us) return false;
  b.last_us = due;
  show_at_us = due;
  return true;
}

void wait_ends_at(frame_beat& b, std::uint64_t until_us) {
  if (until_us != UINT64_MAX) b.stood_until_us = until_us;
}

std::uint64_t next_beat(const frame_beat& b, std::uint64_t now_us) {
  return b.anchored ? b.last_us + b.period_us : now_us;
}

}  // namespace pc::sdl
