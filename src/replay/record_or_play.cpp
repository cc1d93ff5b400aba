// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/record_or_play.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/breaks.h"
#include "replay/session.h"
#include "pc/keyboard.h"
#include "pc/process.h"
#include "pc/screen_memory.h"
#include "pc/speaker.h"
#include "pc/timing.h"
#include "replay/tap.h"
#include "replay/auto_recordings.h"
#include "replay/recording_file.h"
#include "replay/watching.h"
#include "rules/rules_version.h"

#ifndef SK_REPLAY_LIBEXEC
#define SK_REPLAY_LIBEXEC "../libexec/stezkovka"
#endif

namespace replay {
namespace {

constexpr int bad_file = 2;
// As the game's own start without a display ends.
constexpr int no_window = 1;
constexpr int escape_key = 27;
constexpr std::uint16_t hold_poll_ms = 20;
constexpr int page_height_ega = 350;

std::string playing;  // the file played in the window, for messages
int hold_status = 0;

// The window closed (or Ctrl+C) while the last screen is held: end with the status
// of the playback, without the game's own break message.
int end_hold() { pc::exit(hold_status); }

void (*position_shown)(const std::string&) = nullptr;
std::string position_text;

// The title says where the playback is, when that changed.
void show_position() {
  if (!position_shown) return;
  std::string text = watching::position_text(watched_position(), watched_speed());
  if (text == position_text) return;
  position_text = std::move(text);
  position_shown(position_text);
}

// The last screen stays until Escape; live keys are the keyboard's own again, and the
// watching keys that go back start the playback again (a rewind thrown from here).
[[noreturn]] void hold_last_screen(int status) {
  hold_status = status;
  replay::hold_playback();
  replay::set_exit_status_at_close(status);  // closing the window says how it went too
  pc::ctrlbrk(end_hold);
  show_position();
  bool after_zero = false;
  for (;;) {
    pc::delay(hold_poll_ms);
    while (pc::kbhit() != 0) {
      const int byte = pc::getch();
      if (after_zero) {
        after_zero = false;  // an extended key's scan code
        replay::watch(watching::action_of_scan_code(byte));
      } else if (byte == 0) {
        after_zero = true;
      } else if (byte == escape_key) {
        pc::exit(status);
      } else {
        replay::watch(watching::action_of_byte(byte));
      }
      show_position();
    }
  }
}

// Before the game runs again from the first record: the PC as at power-on, in the
// window that stays open, and the speaker quiet.
void reset_for_rewind() {
  pc::nosound();
  pc::detail::reset_shared_state();
}

void on_stop(replay::stop_kind kind, const std::string& message) {
  if (kind == replay::stop_kind::escape) {
    std::fprintf(stderr, "sk: %s: %s\n", playing.c_str(), message.c_str());
    pc::exit(0);
  }
  if (!pc::detail::page().open) {
    // No window to hold the last screen in (no display): nothing to wait for.
    std::fprintf(stderr, "sk: %s: %s\n", playing.c_str(), message.c_str());
    pc::exit(kind == replay::stop_kind::ended ? 0 : no_window);
  }
  std::fprintf(stderr, "sk: %s: %s; Escape closes the window\n", playing.c_str(), message.c_str());
  hold_last_screen(kind == replay::stop_kind::ended ? 0 : bad_file);
}

}  // namespace

bool record_to(const std::string& path, std::string& error) {
  std::string why;
  if (!replay::start_recording(path.c_str(), sk::rules_version, game_version(), why)) {
    error = path + ": cannot write the recording: " + why;
    return false;
  }
  return true;
}

namespace {

// Each missing folder of `dir` made, private to the user.
bool make_folders(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void remove_old_recordings(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : recordings_to_remove(std::move(names))) ::unlink((dir + "/" + name).c_str());
}

}  // namespace

bool start_auto_recording(const char* xdg_data_home, const char* home, std::string& error) {
  const std::string dir = recordings_dir(xdg_data_home, home);
  if (dir.empty()) {
    error = "record = auto: neither XDG_DATA_HOME nor HOME says where to keep the recordings";
    return false;
  }
  if (!make_folders(dir)) {
    error = dir + ": cannot make the folder of the recordings (" + std::strerror(errno) + ")";
    return false;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  constexpr int most_tries = 100;  // sessions begun in one second
  std::string why;
  for (int n = 1; n <= most_tries; ++n) {
    const std::string path = dir + "/" + recording_name(local, n);
    if (replay::start_recording(path.c_str(), sk::rules_version, game_version(), why)) {
      remove_old_recordings(dir);
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = dir + ": cannot write a recording there (" + why + ")";
  return false;
}

bool play_in_window(const std::string& path, std::uint32_t first_match, void (*show)(const std::string&),
                    std::string& error) {
  std::vector<std::uint8_t> bytes;
  replay::summary s;
  if (!load_recording(path, bytes, s, error)) return false;
  if (first_match > s.matches) {
    error = path + ": --match " + std::to_string(first_match) + ": the recording holds " +
            std::to_string(s.matches) + (s.matches == 1 ? " match" : " matches");
    return false;
  }
  // The window opens with the recording's page: the backend reads the geometry from here.
  if (s.has_display && s.display.ok)
    setenv("SK_SCREEN", s.display.height == page_height_ega ? "640x350" : "640x480", 1);
  playing = path;
  replay::playback_options options;
  options.live_keys = true;
  options.watching = true;
  options.stop = on_stop;
  options.at_wait = show_position;
  position_shown = show;
  replay::start_playback(std::move(bytes), s, std::move(options));
  if (first_match > 0) replay::seek_to(watching::match_start(first_match));
  return true;
}

int watch_in_window(int (*game)()) { return replay::run_watched(game, reset_for_rewind); }

int exec_fast_player(const std::string& path) {
  // Found by this program's own place, never through PATH or a shell.
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    std::fprintf(stderr, "sk: --fast: cannot find where sk itself is (%s)\n", std::strerror(errno));
    return bad_file;
  }
  self[n] = '\0';
  std::string dir(self);
  dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
  const std::string places[] = {dir + "/sk-replay", dir + "/" SK_REPLAY_LIBEXEC "/sk-replay"};
  for (const std::string& place : places) {
    if (::access(place.c_str(), X_OK) != 0) continue;
    std::vector<char*> argv = {const_cast<char*>("sk"), const_cast<char*>("--"), const_cast<char*>(path.c_str()),
                               nullptr};
    ::execv(place.c_str(), argv.data());
    std::fprintf(stderr, "sk: --fast: cannot run %s (%s)\n", place.c_str(), std::strerror(errno));
    return bad_file;
  }
  std::fprintf(stderr, "sk: --fast needs sk-replay, which is neither in %s nor in %s\n", dir.c_str(),
               (dir + "/" SK_REPLAY_LIBEXEC).c_str());
  return bad_file;
}

}  // namespace replay
