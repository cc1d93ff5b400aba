// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/job_control.h"

#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <csignal>

namespace pc::sdl {
namespace {

// A stop that SIGCONT did not follow a SIGTSTP of ours (a SIGSTOP) is measured from the
// clock's last reading; a shorter gap is an ordinary wait, not a stop.
constexpr std::uint64_t least_unlived_gap_ns = 30'000'000;

pthread_t game_thread;
volatile std::sig_atomic_t stopped_by_us = 0;

// A process-wide signal may land on any thread (the speaker's, SDL's); the terminal and
// the clock are the game thread's to change, so it is passed on there.
bool passed_to_game_thread(int sig) {
  if (pthread_equal(pthread_self(), game_thread)) return false;
  pthread_kill(game_thread, sig);
  return true;
}

void on_stop(int sig);

void install_stop_handler() {
  struct sigaction sa{};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGCONT);  // its handler runs after this one has finished
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
}

void on_stop(int sig) {
  const int saved_errno = errno;
  if (passed_to_game_thread(sig)) {
    errno = saved_errno;
    return;
  }
  terminal_release_for_stop();
  game_clock_hold(system_clock_ns());
  // Stop as the default action would, so the shell sees the job stopped by SIGTSTP.
  signal(SIGTSTP, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  raise(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // the stop happens here
  // Continued, or never stopped: the default action of a stop signal is dropped in a
  // process group that no shell looks after. A real stop left its SIGCONT pending here.
  install_stop_handler();
  game_clock_release(system_clock_ns());
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) stopped_by_us = 1;
  terminal_note_continued();
  wake_waits_from_signal();  // a getch asleep on the window takes the terminal now
  errno = saved_errno;
}

void on_continue(int sig) {
  const int saved_errno = errno;
  if (passed_to_game_thread(sig)) {
    errno = saved_errno;
    return;
  }
  if (stopped_by_us)
    stopped_by_us = 0;
  else
    game_clock_skip_unlived(system_clock_ns(), least_unlived_gap_ns);
  terminal_note_continued();
  // fg of a job started with &: the terminal is ours from now, not from the next key.
  wake_waits_from_signal();
  errno = saved_errno;
}

}  // namespace

void install_job_control() {
  game_thread = pthread_self();
  // Reading or setting the terminal from the background must never stop the game; the
  // terminal's code looks at the foreground itself before it does either.
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  install_stop_handler();
  struct sigaction sa{};
  sa.sa_handler = on_continue;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
}

}  // namespace pc::sdl
