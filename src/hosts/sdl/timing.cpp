// SPDX-License-Identifier: GPL-2.0-or-later
// delay: a sleep to an exact deadline, counted from where the game's last delay ended,
// looking after the window on the way.
#include "pc/timing.h"

#include "pc/pace.h"

#include "pc/tap_point.h"
#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/network_play.h"
#include "hosts/sdl/pause.h"
#include "hosts/sdl/run_behind.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"

#include <cerrno>
#include <ctime>

namespace pc::sdl {
namespace {

// The pace of the game's delays is the PC's (pc/pace.h): the game's work between its
// waits (microseconds a tick, more when a large frame was painted) costs it nothing.
detail::pace the_pace;
// Delays longer than this sleep on the window's connection, so that a resize or an
// expose is answered while the game waits, not after.
constexpr std::uint64_t watch_window_us = 50000;
// That sleep may wake up late by a thousandth of its length (the kernel's slack for
// waits on a descriptor); it ends this much earlier, and an exact sleep takes the rest.
constexpr std::uint64_t watch_margin_us = 200;
constexpr std::uint64_t watch_slack_share = 500;

// The last delay's length, and when the game last woke from a sleep past a deadline
// (run_behind.h): the ticks after it run in a burst up to that time.
std::uint64_t last_length_us = 0;
std::uint64_t woke_past_deadline_us = 0;

// `deadline_us` is game time; the sleep is on the system clock, which runs ahead of it
// by the time the game was stopped. One sleep to the deadline (never before it) and no
// spin: a wake-up comes some tens of microseconds late on an idle processor, which
// costs the pace nothing (the next delay counts from this deadline), where spinning
// that stretch of every tick would cost a share of a core at the fastest speed. A stop
// during the sleep interrupts it (a sleep is never restarted after a handler): the
// caller looks after the terminal it came back to and sleeps again, aimed by the
// clock's new lag.
void sleep_until(std::uint64_t deadline_us) {
  const std::uint64_t wake_ns = deadline_us * 1000u + game_clock_lag_ns();
  timespec t{};
  t.tv_sec = static_cast<time_t>(wake_ns / 1000000000u);
  t.tv_nsec = static_cast<long>(wake_ns % 1000000000u);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

}  // namespace

void beat_lost() { detail::beat_lost(the_pace); }

std::uint64_t now_us() { return game_clock_us(); }

std::uint64_t game_time_us() { return detail::game_time(the_pace, now_us()); }

bool game_running_behind() {
  if (woke_past_deadline_us == 0) return false;
  const std::uint64_t now = now_us();
  if (running_behind(woke_past_deadline_us, detail::game_time(the_pace, now), last_length_us, now)) return true;
  woke_past_deadline_us = 0;  // caught up: the game's time only grows from here
  return false;
}

}  // namespace pc::sdl

namespace pc {

using namespace pc::sdl;

namespace {
// The recording's end mark says how far into its wait the program ended.
std::uint64_t wait_clock_ms() { return now_us() / 1000u; }
}  // namespace

void delay(std::uint16_t ms) {
  services_start();
  tap::wait_begins(wait_clock_ms);
  if (network_wait_at_once(ms)) {
    tap::wait_ends();
    return;
  }
  const std::uint64_t length_us = tap::wait_us(network_sleep_ms(ms));
  // A playback seeking, or watched as fast as it goes (a network game's waits all count).
  if (length_us == 0 && !network_on()) {
    tap::wait_ends();
    return;
  }
  std::uint64_t deadline = detail::wait_deadline(the_pace, now_us(), length_us);
  const pause_moves_deadline paused_time_does_not_count(deadline);
  network_wait_begins(ms, deadline);
  const bool window = window_open();
  if (window) window_before_wait(deadline);
  last_length_us = length_us;
  // Past the deadline only for the ticks of play (short delays) that have not caught up
  // yet, never in a network game, whose waits are the other side's too.
  std::uint64_t wake = deadline;
  if (window && length_us <= watch_window_us && !network_on() && now_us() < deadline) wake = window_wake_after(deadline, length_us);
  for (;;) {
    terminal_attend();  // after a stop: the terminal taken back at once, not at the next key poll
    const std::uint64_t now = now_us();
    if (now >= deadline && now >= wake) {
      if (wake > deadline) woke_past_deadline_us = now;
      break;
    }
    if (wake > deadline) {
      // Something at the display (a key, a window event) ends the sleep past the deadline.
      if (!window_sleep_until(wake)) wake = deadline;
      continue;
    }
    const std::uint64_t left = deadline - now;
    if (window && left > watch_window_us) {
      window_watch_until(deadline - watch_margin_us - left / watch_slack_share);
      continue;
    }
    sleep_until(deadline);
  }
  detail::delay_ended(the_pace, deadline);
  tap::wait_ends();
  network_wait_ends();
}

}  // namespace pc
