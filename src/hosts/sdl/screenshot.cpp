// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/screenshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/png_files.h"
#include "hosts/sdl/keys.h"
#include "hosts/sdl/window.h"
#include "hosts/sdl/text_view.h"
#include "pc/pc_keys.h"

namespace pc::sdl {
namespace {

// A user-dirs.dirs holds a few hundred bytes; anything far bigger is not one.
constexpr std::size_t user_dirs_limit = 64 * 1024;
// Pictures taken within one second get -2, -3 ... up to this many.
constexpr int max_attempts = 100;

bool take(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

void skip_blanks(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

std::string without_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return without_trailing_slashes(home);
  passwd entry{};
  passwd* found = nullptr;
  char room[4096];
  if (getpwuid_r(getuid(), &entry, room, sizeof room, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return without_trailing_slashes(found->pw_dir);
  return {};
}

// The whole of a small regular file; false for anything else (a FIFO, a device, too big).
bool read_small_file(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= user_dirs_limit;
  out.clear();
  char chunk[4096];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out.append(chunk, static_cast<std::size_t>(n));
    ok = out.size() <= user_dirs_limit;
  }
  ::close(fd);
  return ok;
}

enum class written { saved, name_taken, failed };

written write_png(const std::string& path) {
  // O_EXCL: never over an existing file, nor through a link planted under our name.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno == EEXIST ? written::name_taken : written::failed;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(path.c_str());
    return written::failed;
  }
  // Little effort: the picture is taken between two ticks of play. The picture the
  // window shows: the text screen where it shows that, else the page.
  const auto effort = pc::desktop::png_effort::fast;
  const bool ok = text_view_shown() ? pc::desktop::write_text_png(f, effort, cursor_shown_at(now_us()))
                                    : pc::desktop::write_page_png(f, effort);
  const bool closed = std::fclose(f) == 0;
  if (ok && closed) return written::saved;
  ::unlink(path.c_str());
  return written::failed;
}

}  // namespace

std::string pictures_dir_from_user_dirs(std::string_view text, std::string_view home) {
  std::string found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    skip_blanks(line);
    if (!take(line, "XDG_PICTURES_DIR")) continue;
    skip_blanks(line);
    if (!take(line, "=")) continue;
    skip_blanks(line);
    if (!take(line, "\"")) continue;
    std::string path;
    if (take(line, "$HOME")) {
      if (line.empty() || (line.front() != '/' && line.front() != '"')) continue;
      path = home;
    } else if (line.empty() || line.front() != '/') {
      continue;  // only "$HOME/..." and absolute paths are allowed there
    }
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') {
        closed = true;
        break;
      }
      if (line[i] == '\\' && i + 1 < line.size()) ++i;  // \" \\ \$ as the shell has them
      path += line[i];
    }
    if (!closed || path.empty() || path.find('\0') != std::string::npos) continue;
    found = without_trailing_slashes(path);  // the last such line counts
  }
  return found;
}

std::string pictures_folder() {
  const std::string home = home_folder();
  if (home.empty()) return {};
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir = config && config[0] == '/' ? std::string(config) : joined(home, ".config");
  std::string text;
  if (read_small_file(joined(without_trailing_slashes(config_dir), "user-dirs.dirs"), text)) {
    std::string dir = pictures_dir_from_user_dirs(text, home == "/" ? "" : home);
    if (!dir.empty()) return dir;
  }
  return joined(home, "Pictures");
}

std::string screenshot_name(const std::tm& local, int attempt) {
  char stamp[64];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local) == 0) stamp[0] = 0;
  std::string name = std::string("stezkovka-") + stamp;
  if (attempt > 1) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) about "-" + std::string&&.
    name += '-';
    name += std::to_string(attempt);
  }
  return name + ".png";
}

bool save_page_png(const std::string& path) { return write_png(path) == written::saved; }

bool save_screenshot() {
  const std::string folder = pictures_folder();
  if (folder.empty()) return false;
  // The folder is made when missing, as the desktop's own tools do; only its last level.
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return false;
  for (int attempt = 1; attempt <= max_attempts; ++attempt) {
    switch (write_png(joined(folder, screenshot_name(local, attempt)))) {
      case written::saved: return true;
      case written::name_taken: continue;
      case written::failed: return false;
    }
  }
  return false;
}

bool screenshot_takes(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN ||
      !pc::detail::is_picture_key(static_cast<int>(e.key.keysym.scancode), pc_modifiers(e.key.keysym.mod)))
    return false;
  if (!e.key.repeat) save_screenshot();  // lost without a word when it cannot be written
  return true;
}

}  // namespace pc::sdl
