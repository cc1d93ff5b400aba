// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, signals, Ctrl-Break's installation and program end for the real backend.
#include "hosts/sdl/services.h"

#include "pc/break_runner.h"
#include "pc/process.h"
#include "pc/tap_point.h"
#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/fatal_signals.h"
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/standard_descriptors.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/notices.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"
#include "hosts/sdl/presenter.h"

#include <SDL2/SDL.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace pc::sdl {
namespace {

bool started = false;
bool finished = false;
volatile std::sig_atomic_t sigint_seen = 0;

// Before anything of ours opens a file (the settings file is read first thing in main).
[[gnu::constructor(101)]] void standard_descriptors_first() { open_missing_standard_descriptors(); }

void on_sigint(int) {
  sigint_seen = 1;
  wake_waits_from_signal();  // a getch asleep on the window wakes up to see it
}

void at_exit() { services_finish(); }

}  // namespace

void services_start() {
  if (started) return;
  started = true;
  // Every signal is in hand before the terminal's mode is changed.
  install_job_control();
  // A console whose reader has gone is seen as a failed write (terminal.cpp), and a
  // display whose connection broke as an I/O error (display_loss.cpp); neither kills us.
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa{};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  install_fatal_signal_handlers();
  terminal_start();
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake-ups to the microsecond, not 50 us late
  std::atexit(at_exit);
}

void services_finish() {
  if (finished) return;
  finished = true;
  terminal_restore();
  notices_flush();
  pc::detail::audio_close();
  presenter_stop();  // its thread is in SDL's video until then
  SDL_Quit();
}

bool take_sigint() {
  if (!sigint_seen) return false;
  sigint_seen = 0;
  return true;
}

void request_break() { sigint_seen = 1; }

void end_by_break() {
  pc::tap::program_ends(pc::tap::program_end::ctrl_break);
  // With the window as the console, its message stands there until a key, as the
  // farewell screen does.
  hold_text_console();
  terminal_restore();
  notices_flush();
  pc::detail::audio_close();
  ::_exit(0);
}

void end_by_window_close() {
  pc::tap::program_ends(pc::tap::program_end::window_closed);
  terminal_restore();
  notices_flush();
  pc::detail::audio_close_now();
  ::_exit(pc::tap::exit_status_at_close());
}

}  // namespace pc::sdl

namespace pc {

void ctrlbrk(break_handler h) {
  sdl::services_start();
  detail::set_break_handler(h);
}

[[noreturn]] void exit(int code) {
  sdl::services_start();
  // A break noticed by the getch before this (Ctrl+C at the start-up failure's prompt)
  // is honoured here, as the next keyboard poll would have: the break's own end.
  sdl::run_pending_break();
  sdl::services_finish();
  std::exit(code);
}

}  // namespace pc
