// SPDX-License-Identifier: GPL-2.0-or-later
// delay: a sleep to the deadline, looking after the window on the way.
#include "platform/timing.h"

#include "platform/sdl/game_clock.h"
#include "platform/sdl/pause.h"
#include "platform/sdl/services.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"

#include <ctime>

namespace pc::sdl {
namespace {

// The last stretch of a delay is spun: a sleep wakes up to tens of microseconds late.
constexpr std::uint64_t spin_us = 80;
// During a long delay the window is looked after at least this often.
constexpr std::uint64_t service_every_us = 4000;

// `wake_us` is game time; the sleep is on the system clock, which runs ahead of it by the
// time the game was stopped. A stop during the sleep wakes it (the handler interrupts it).
void sleep_until(std::uint64_t wake_us) {
  const std::uint64_t wake_ns = wake_us * 1000u + game_clock_lag_ns();
  timespec t{};
  t.tv_sec = static_cast<time_t>(wake_ns / 1000000000u);
  t.tv_nsec = static_cast<long>(wake_ns % 1000000000u);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

}  // namespace

std::uint64_t now_us() { return game_clock_us(); }

}  // namespace pc::sdl

namespace pc {

using namespace pc::sdl;

void delay(std::uint16_t ms) {
  services_start();
  const std::uint64_t start = now_us();
  std::uint64_t deadline = start + static_cast<std::uint64_t>(ms) * 1000u;
  const pause_moves_deadline paused_time_does_not_count(deadline);
  const bool window = window_open();
  std::uint64_t now = start;
  if (window) {
    window_service(now, false);
    now = now_us();
  }
  while (now < deadline) {
    terminal_attend();  // after a stop: the terminal taken back at once, not at the next key poll
    if (deadline - now > spin_us) {
      std::uint64_t wake = deadline - spin_us;
      if (window) {
        const std::uint64_t due = window_next_due(now);
        const std::uint64_t soon = now + service_every_us;
        const std::uint64_t next = due < soon ? due : soon;
        if (next < wake) wake = next;
      }
      sleep_until(wake);
      now = now_us();
      if (window && deadline - (now < deadline ? now : deadline) > spin_us) {
        window_service(now, false);
        now = now_us();
      }
    } else {
      now = now_us();  // the last few microseconds: spin
    }
  }
}

}  // namespace pc
