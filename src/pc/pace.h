// SPDX-License-Identifier: GPL-2.0-or-later
// The pace of delay, as every host keeps it. A delay that begins within keep_up_us of
// where the game's last delay ended counts from that end: the game's own work between
// its waits, and a wake-up that came a little late, then cost the pace nothing. A delay
// that begins later (the machine stalled, the page was hidden) or after a wait that is
// no part of the pace (a key wait) counts from now: a stall is forgotten, never made up
// by a burst of ticks the player could not follow. Pure code: times come in, in
// microseconds of the host's clock.
#pragma once

#include <cstdint>

namespace pc::detail {

// A busy machine (more runnable threads than cores, a browser collecting garbage) keeps
// a woken game off the CPU for tens of milliseconds now and then; at 20 ms that cost
// 0.2-0.4 % of the pace at 1 ms ticks. A tenth of a second is made up (at most a few
// frames' worth of ticks at once); anything longer is a real stall.
inline constexpr std::uint64_t keep_up_us = 100000;

struct pace {
  std::uint64_t kept_us = 0;  // where the game's last delay ended
  bool keeping = false;       // false: the next delay counts from its own start
};

// The game's own time at `now_us`: where its last delay ended, while that is at most
// keep_up_us ago; else `now_us`, which the game's time counts from from then on. What
// sound and the clock go by.
std::uint64_t game_time(pace& p, std::uint64_t now_us);
// delay(ms) called at `now_us`: when it ends.
std::uint64_t delay_deadline(pace& p, std::uint64_t now_us, std::uint16_t ms);
// The same for a wait of `length_us` (a playback watched faster or slower).
std::uint64_t wait_deadline(pace& p, std::uint64_t now_us, std::uint64_t length_us);
// The delay that was to end at `deadline_us` is over (however late the host woke).
void delay_ended(pace& p, std::uint64_t deadline_us);
// A wait that is no part of the pace (a key wait, a hidden page): start afresh.
void beat_lost(pace& p);

}  // namespace pc::detail
