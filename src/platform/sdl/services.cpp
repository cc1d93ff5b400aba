// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, signals, Ctrl-Break's installation and program end for the real backend.
#include "platform/sdl/services.h"

#include "platform/common/replay_tap.h"
#include "platform/process.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/launch_state.h"
#include "platform/sdl/notices.h"
#include "platform/sdl/terminal.h"

#include <SDL2/SDL.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace pc::sdl {
namespace {

bool started = false;
bool finished = false;
pc::break_handler handler = nullptr;
volatile std::sig_atomic_t sigint_seen = 0;
volatile std::sig_atomic_t in_fatal_signal = 0;

void on_sigint(int) { sigint_seen = 1; }

void on_fatal_signal(int sig) {
  if (!in_fatal_signal) {
    in_fatal_signal = 1;
    pc::replay::program_ends(pc::replay::end_reason::signal);
    terminal_restore();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void at_exit() { services_finish(); }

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
  notices_flush();
  pc::detail::audio_close();
  SDL_Quit();
}

bool take_sigint() {
  if (!sigint_seen) return false;
  sigint_seen = 0;
  return true;
}

pc::break_handler installed_break_handler() { return handler; }

void end_by_break() {
  pc::replay::program_ends(pc::replay::end_reason::ctrl_break);
  // With the window as the console, its message stands there until a key, as the
  // farewell screen does.
  hold_text_console();
  terminal_restore();
  notices_flush();
  pc::detail::audio_close();
  ::_exit(0);
}

void end_by_window_close() {
  pc::replay::program_ends(pc::replay::end_reason::window_closed);
  terminal_restore();
  notices_flush();
  pc::detail::audio_close_now();
  ::_exit(0);
}

}  // namespace pc::sdl

namespace pc {

void ctrlbrk(break_handler h) {
  sdl::services_start();
  sdl::handler = h;
}

[[noreturn]] void exit(int code) {
  sdl::services_start();
  sdl::services_finish();
  std::exit(code);
}

}  // namespace pc
