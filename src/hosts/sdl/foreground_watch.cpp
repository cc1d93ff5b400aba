// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/foreground_watch.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hosts/sdl/job_control.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {
namespace {

constexpr int look_every_ms = 100;

std::atomic<bool> watching{false};

void watch(int fd) {
  for (;;) {
    ::poll(nullptr, 0, look_every_ms);
    const pid_t group = ::tcgetpgrp(fd);
    if (group < 0) break;  // no terminal any more: nothing to take
    if (group == ::getpgrp()) {
      terminal_note_continued();  // as after SIGCONT: the next wait claims it
      wake_waits_from_signal();
      break;
    }
  }
  watching.store(false);
}

}  // namespace

void watch_for_foreground(int fd) {
  if (watching.exchange(true)) return;
  // The job-control signals stay the game thread's (the thread keeps this mask).
  const job_signals_held quiet;
  try {
    std::thread(watch, fd).detach();
  } catch (...) {
    watching.store(false);  // no thread: the waits' own looks remain
  }
}

}  // namespace pc::sdl
