// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard, timing, Ctrl-Break and program end for the real backend.
#include "platform/sdl/services.h"

#include "platform/breaks.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/terminal.h"
#include "platform/sdl/window.h"
#include "platform/timing.h"

#include <SDL2/SDL.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace pc::sdl {
namespace {

// The last stretch of a delay is spun: a sleep wakes up to tens of microseconds late.
constexpr std::uint64_t spin_us = 80;
// During a long delay the window is looked after at least this often.
constexpr std::uint64_t service_every_us = 4000;

bool started = false;
bool finished = false;
pc::break_handler handler = nullptr;
volatile std::sig_atomic_t sigint_seen = 0;
volatile std::sig_atomic_t in_fatal_signal = 0;

void on_sigint(int) { sigint_seen = 1; }

void on_fatal_signal(int sig) {
  if (!in_fatal_signal) {
    in_fatal_signal = 1;
    terminal_restore();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void at_exit() { services_finish(); }

// SIGINT from the terminal is Ctrl+C: a break, and a key so that getch wakes up.
void take_signals() {
  if (!sigint_seen) return;
  sigint_seen = 0;
  input().break_pending = true;
  key_push(input().keys, key_code{false, 3});
}

[[noreturn]] void end_by_break() {
  terminal_restore();
  pc::detail::audio_close();
  ::_exit(0);  // at once: no exit handlers, as DOS ended a program on Ctrl-Break
}

void run_break_handler() {
  static bool running = false;
  if (running) return;
  running = true;
  input().break_pending = false;
  const int go_on = handler ? handler() : 0;
  running = false;
  // With the window gone there is nothing left to go on with.
  if (go_on == 0 || input().window_closed) end_by_break();
}

void sleep_until(std::uint64_t wake_us) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(wake_us / 1000000u);
  t.tv_nsec = static_cast<long>((wake_us % 1000000u) * 1000u);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

}  // namespace

void services_start() {
  if (started) return;
  started = true;
  terminal_start();
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake-ups to the microsecond, not 50 us late
  struct sigaction sa{};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction fatal{};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  // Crashes (SIGSEGV and kin) are left to the sanitizers and the core dump.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT})
    sigaction(sig, &fatal, nullptr);
  std::atexit(at_exit);
}

void services_finish() {
  if (finished) return;
  finished = true;
  terminal_restore();
  pc::detail::audio_close();
  SDL_Quit();
}

}  // namespace pc::sdl

namespace pc {

using namespace pc::sdl;

void ctrlbrk(break_handler h) {
  services_start();
  handler = h;
}

int kbhit() {
  services_start();
  if (window_open())
    window_service(now_us(), true);
  else
    terminal_read_keys(input().keys, 0);
  take_signals();
  if (input().break_pending) run_break_handler();
  return key_waiting(input().keys) ? 1 : 0;
}

int getch() {
  services_start();
  for (;;) {
    take_signals();
    if (key_waiting(input().keys)) return key_pop_byte(input().keys);
    // Ctrl-Break with a full buffer, or the window closed: wake up all the same;
    // the handler runs at the next kbhit.
    if (input().break_pending || input().window_closed) return 3;
    if (window_open()) {
      const std::uint64_t now = now_us();
      const std::uint64_t wait_us = window_next_due(now) - now;
      window_wait(static_cast<int>(wait_us / 1000u) + 1);
    } else if (!terminal_read_keys(input().keys, 100)) {
      return 13;  // no keyboard at all (stdin closed or no terminal): the wait ends at once
    }
  }
}

void delay(std::uint16_t ms) {
  services_start();
  const std::uint64_t start = now_us();
  const std::uint64_t deadline = start + static_cast<std::uint64_t>(ms) * 1000u;
  const bool window = window_open();
  std::uint64_t now = start;
  if (window) {
    window_service(now, false);
    now = now_us();
  }
  while (now < deadline) {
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

[[noreturn]] void exit(int code) {
  services_start();
  services_finish();
  std::exit(code);
}

}  // namespace pc
