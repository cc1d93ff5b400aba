// SPDX-License-Identifier: GPL-2.0-or-later
// kbhit and getch over the window's keys, or the terminal's when there is no window;
// and the break handler, run from kbhit.
#include "pc/keyboard.h"

#include "pc/break_runner.h"
#include "pc/tap_point.h"
#include "hosts/sdl/network_play.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {
namespace {

// SIGINT from the terminal is Ctrl+C: a break, and a key so that getch wakes up.
void take_signals() {
  if (!take_sigint()) return;
  input().break_pending = true;
  key_push(input().keys, key_code{false, 3});
}

void run_break_handler() {
  const detail::break_outcome outcome = detail::run_break_handler(input().break_pending);
  if (outcome == detail::break_outcome::busy) return;
  // With the window gone there is nothing left to go on with.
  if (outcome == detail::break_outcome::end || input().window_closed) end_by_break();
}

}  // namespace

void run_pending_break() {
  take_signals();
  if (input().break_pending) run_break_handler();
}

}  // namespace pc::sdl

namespace pc {

using namespace pc::sdl;

namespace {

int live_kbhit() {
  services_start();
  terminal_attend();
  if (window_open() && !network_catching_up())
    window_service(now_us(), true);
  else if (!network_on())
    terminal_read_keys(input().keys, 0);
  take_signals();
  if (input().break_pending) run_break_handler();
  return key_waiting(input().keys) ? 1 : 0;
}

int live_getch() {
  if (network_on()) return network_getch();
  services_start();
  for (;;) {
    terminal_attend();
    take_signals();
    if (key_waiting(input().keys)) return key_pop_byte(input().keys);
    // Ctrl-Break with a full buffer, or the window closed: wake up all the same;
    // the handler runs at the next kbhit.
    if (input().break_pending || input().window_closed) return 3;
    if (window_open()) {
      window_wait_for_input();
    } else if (!terminal_read_keys(input().keys, 100)) {
      return 13;  // no keyboard at all (stdin closed or no terminal): the wait ends at once
    }
  }
}

std::uint64_t live_now_ms() { return network_on() ? network_now_ms() : now_us() / 1000u; }

// A recording keeps, and a playback gives, what these answer.
constexpr tap::live_keyboard live{live_kbhit, live_getch, live_now_ms};

}  // namespace

int kbhit() { return tap::kbhit(live); }
int getch() { return tap::getch(live); }

}  // namespace pc
