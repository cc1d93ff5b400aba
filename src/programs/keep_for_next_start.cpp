// SPDX-License-Identifier: GPL-2.0-or-later
#include "programs/keep_for_next_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace programs {
namespace {

// The kept file is a few lines; a larger one is not ours and is not read.
constexpr std::size_t kept_file_limit = 4096;

std::string path;
options::kept_state kept;

std::string read_small(const std::string& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  std::string text;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kept_file_limit) {
    char buffer[kept_file_limit];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > kept_file_limit) break;
    }
  }
  ::close(fd);
  return text;
}

// Each missing folder of `p`'s parent, as mkdir -p; the last level private.
void make_parents(const std::string& p) {
  for (std::size_t at = 1; (at = p.find('/', at)) != std::string::npos; ++at)
    ::mkdir(p.substr(0, at).c_str(), 0700);
}

// Written aside and renamed over the old file: a start never reads half a file. A disk
// that will not take it loses what is kept without a word; the game goes on.
void write_kept() {
  if (path.empty()) return;
  make_parents(path);
  const std::string aside = path + ".new";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string text = options::kept_state_text(kept);
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(aside.c_str(), path.c_str()) != 0) ::unlink(aside.c_str());
}

void choices_changed(const pc::kept_choices& c) {
  kept.choices = c;
  kept.has_choices = true;
  write_kept();
}

void window_changed(const pc::kept_window& w) {
  if (w.width > 0 && w.height > 0) {
    kept.window.width = w.width;
    kept.window.height = w.height;
  }
  if (w.fullscreen >= 0) kept.window.fullscreen = w.fullscreen;
  write_kept();
}

}  // namespace

options::kept_state keep_for_next_start() {
  path = options::kept_state_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!path.empty()) kept = options::read_kept_state(read_small(path));
  pc::choice_keeper keeper;
  keeper.choices_changed = choices_changed;
  keeper.window_changed = window_changed;
  pc::keep_choices_with(keeper, kept.has_choices ? &kept.choices : nullptr);
  return kept;
}

}  // namespace programs
