// SPDX-License-Identifier: GPL-2.0-or-later
// delay: a wait that gives the browser its event loop back, ending when the game's own
// time says (pc/pace.h), so late timer wake-ups do not slow the game down.
#include "pc/timing.h"

#include <emscripten.h>

#include "hosts/web/backend_state.h"
#include "hosts/web/network_play.h"
#include "pc/tap_point.h"

namespace pc::web {
namespace {

// The browser's timers take whole milliseconds: a wake-up up to this much before its
// time counts as on time.
constexpr double early_limit_ms = 0.5;

pc::detail::pace the_pace;
double resumed_ms = -1.0;  // the game's time when its last wait ended
// Waits of no length (a seek, the fastest speed) give the browser its loop back this
// often, in ms: about a frame.
constexpr double yield_every_ms = 16.0;
double last_yield_ms = 0.0;

std::uint64_t to_us(double ms) { return static_cast<std::uint64_t>(ms * 1000.0); }
// The recording's end mark says how far into its wait the page was closed.
std::uint64_t wait_clock_ms() { return static_cast<std::uint64_t>(now_ms()); }

}  // namespace

pc::detail::pace& game_pace() { return the_pace; }
double now_ms() { return emscripten_get_now(); }
double game_now_ms() {
  if (resumed_ms < 0.0) game_resumed();
  return resumed_ms;
}
void game_resumed() {
  resumed_ms = static_cast<double>(pc::detail::game_time(the_pace, to_us(now_ms()))) / 1000.0;
}

}  // namespace pc::web

namespace pc {

void delay(std::uint16_t ms) {
  using namespace pc::web;
  tap::wait_begins(wait_clock_ms);
  if (network_wait_at_once(ms)) {
    tap::wait_ends();
    return;
  }
  const std::uint64_t length_us = tap::wait_us(network_sleep_ms(ms));
  // A playback seeking, or watched as fast as it goes: no wait, but the browser gets its
  // loop back now and then, so the tab never freezes.
  if (length_us == 0 && !network_on()) {
    if (now_ms() - last_yield_ms >= yield_every_ms) {
      (void)wait_for(now_ms(), 0);  // a pause holds it here too
      last_yield_ms = now_ms();
    }
    game_resumed();
    tap::wait_ends();
    return;
  }
  double now = now_ms();
  double deadline = static_cast<double>(pc::detail::wait_deadline(the_pace, to_us(now), length_us)) / 1000.0;
  network_wait_begins(ms, to_us(deadline));
  if (deadline > now) {
    // The timer is set to the nearest whole millisecond: a little early is on time,
    // more is waited out.
    do {
      deadline += wait_for(deadline, 0);  // a pause keeps what the delay had left
      now = now_ms();
    } while (deadline - now > early_limit_ms);
  }
  pc::detail::delay_ended(the_pace, to_us(deadline));
  game_resumed();
  tap::wait_ends();
  network_wait_ends();
}

}  // namespace pc
