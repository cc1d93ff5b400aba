// SPDX-License-Identifier: GPL-2.0-or-later
// A child process whose standard input is a fresh pseudo-terminal, for tests of what the
// backend does to a terminal when the process stops or dies. The parent reads the
// terminal's settings before and after.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace sk_test {

struct child_result {
  bool ended = false;  // false: still running at the deadline (killed then)
  int status = 0;      // as waitpid gives it
};

// The exit code a child gives when the terminal could not be set up as the test needs.
constexpr int child_cannot_test = 77;

inline bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class pty_child {
 public:
  pty_child() { ok_ = ::openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0 && ::tcgetattr(slave_, &found_) == 0; }
  ~pty_child() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  bool ok() const { return ok_; }
  const termios& found() const { return found_; }
  termios now() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
  }
  int master() const { return master_; }

  // Runs `body` in a child with the terminal as its stdin (stdout and stderr stay); the
  // child ends with _exit(0) if `body` returns. Waits up to `deadline_ms`.
  template <class Body>
  child_result run(Body body, int deadline_ms = 3000) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(slave_, STDIN_FILENO);
      body();
      ::_exit(0);
    }
    child_result r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
    while (std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid, &r.status, WNOHANG) == pid) {
        r.ended = true;
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &r.status, 0);
    return r;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios found_{};
  bool ok_ = false;
};

}  // namespace sk_test
