// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/run_behind.h"

namespace pc::sdl {

std::uint64_t wake_after(std::uint64_t deadline_us, std::uint64_t length_us, std::uint64_t last_beat_us,
                         std::uint64_t period_us, std::uint64_t allowed_us) {
  if (period_us == 0 || length_us == 0) return deadline_us;
  std::uint64_t beat = last_beat_us + period_us;
  if (beat <= deadline_us) beat += ((deadline_us - beat) / period_us + 1) * period_us;
  // The last tick that ends before the beat: the wait after it holds the beat.
  std::uint64_t ticks = (beat - deadline_us - 1) / length_us;
  const std::uint64_t most = allowed_us / length_us;
  if (ticks > most) ticks = most;
  return deadline_us + ticks * length_us;
}

bool running_behind(std::uint64_t woke_us, std::uint64_t game_us, std::uint64_t tick_us, std::uint64_t now_us) {
  if (woke_us == 0 || now_us > woke_us + burst_grace_us) return false;
  return game_us + tick_us <= woke_us;
}

}  // namespace pc::sdl
