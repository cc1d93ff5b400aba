// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/notices.h"

#include "hosts/sdl/host_setup_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc::sdl {
namespace {

// Room for the few remarks there are; a longer one is cut.
char kept[512] = {};
std::size_t kept_length = 0;

bool stderr_on_console_now() {
  struct stat out{}, err{};
  const bool stdout_tty = ::isatty(STDOUT_FILENO) == 1;
  const bool stderr_tty = ::isatty(STDERR_FILENO) == 1;
  // st_rdev names the terminal device itself, so two descriptors opened apart still compare equal.
  // If fstat fails they count as different, and the notice is written at once.
  const bool same = stdout_tty && stderr_tty && ::fstat(STDOUT_FILENO, &out) == 0 &&
                    ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
  return stderr_is_console(console_in_window(), stdout_tty, stderr_tty, same);
}

void write_err(const char* p, std::size_t n) {
  while (n > 0) {
    // A write may take only part of the bytes, so the rest goes round again; an error other than
    // EINTR drops what is left.
    const ssize_t w = ::write(STDERR_FILENO, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

bool stderr_is_console(bool in_window, bool stdout_tty, bool stderr_tty, bool same_terminal) {
  return !in_window && stdout_tty && stderr_tty && same_terminal;
}

void notice(const char* text) {
  char line[sizeof kept];
  const int n = std::snprintf(line, sizeof line, "%s\n", text);
  if (n <= 0) return;
  // snprintf returns the length the whole line would have had: 600 characters of text give n =
  // 601, but only 511 are in `line`.
  const std::size_t len = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
  if (!stderr_on_console_now()) {
    write_err(line, len);
    return;
  }
  const std::size_t room = sizeof kept - kept_length;
  // With 500 bytes kept, a line of 40 gets its first 12 in; once `kept` is full, later notices add
  // nothing.
  const std::size_t take = len < room ? len : room;
  std::memcpy(kept + kept_length, line, take);
  kept_length += take;
}

void notices_flush() {
  if (kept_length == 0) return;
  write_err(kept, kept_length);
  // Emptied, so that a second call does not say the same notices again.
  kept_length = 0;
}

}  // namespace pc::sdl
