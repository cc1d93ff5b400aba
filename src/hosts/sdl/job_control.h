// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+Z, SIGTSTP and SIGCONT: the terminal given back before the game stops and taken
// again when it is in the foreground; no game time passes while it is stopped.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace pc::sdl {

// Once, from services_start on the game's thread.
void install_job_control();

// SIGTSTP and SIGCONT held back on this thread while one of these lives: around changes
// to what their handlers read, and around starting SDL's threads (video, sound), which
// keep the mask they start with and so never take these signals: the game's thread
// does, before it reads the clock again.
class job_signals_held {
 public:
  job_signals_held() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~job_signals_held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  job_signals_held(const job_signals_held&) = delete;
  job_signals_held& operator=(const job_signals_held&) = delete;

 private:
  sigset_t before_;
};

}  // namespace pc::sdl
