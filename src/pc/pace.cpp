// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pace.h"

namespace pc::detail {

// Chains waits together by counting each from the kept end of the one before, unless that end is
// more than keep_up_us past or beat_lost was called.
std::uint64_t game_time(pace& p, std::uint64_t now_us) {
  if (!p.keeping || now_us > p.kept_us + keep_up_us) {
    p.kept_us = now_us;
    p.keeping = true;
  }
  return p.kept_us;
}

std::uint64_t delay_deadline(pace& p, std::uint64_t now_us, std::uint16_t ms) {
  return game_time(p, now_us) + static_cast<std::uint64_t>(ms) * 1000u;
}

std::uint64_t wait_deadline(pace& p, std::uint64_t now_us, std::uint64_t length_us) {
  return game_time(p, now_us) + length_us;
}

void delay_ended(pace& p, std::uint64_t deadline_us) {
  // Keeps the planned end, not the wake-up time: after a deadline of 10000 met at 10300, a 1 ms
  // delay still ends at 11000.
  p.kept_us = deadline_us;
  p.keeping = true;
}

void beat_lost(pace& p) { p.keeping = false; }

}  // namespace pc::detail
