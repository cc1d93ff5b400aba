// SPDX-License-Identifier: GPL-2.0-or-later
// The program: how it was asked to run (command line, settings file), then the game.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "hosts/sdl/network_play.h"
#include "options/options.h"
#include "options/printable_text.h"
#include "options/requested_output.h"
#include "pc/key_bindings.h"
#include "rules/texts.h"
#include "pc/host_setup.h"
#include "programs/keep_for_next_start.h"
#include "replay/record_or_play.h"
#include "replay/session.h"
#include "replay/state_hash.h"
#include "rules/rules_version.h"
#include "shell/flow.h"

namespace {

constexpr int usage_error = 2;
// A settings file is a few lines; more than this is not one, and the rest is not read.
constexpr std::size_t settings_file_limit = 64 * 1024;

// The settings file's text, if there is a regular file there. Opened without blocking
// and only read when it is a regular file, so a pipe or a device put there cannot hang
// the start. Empty when there is none.
std::string read_settings_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      std::fprintf(stderr, "sk: %s: cannot be read, the defaults stand\n", options::printable(path).c_str());
    return {};
  }
  std::string text;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "sk: %s: not a regular file, the defaults stand\n", options::printable(path).c_str());
  } else {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() >= settings_file_limit) {
        // Cut at the last whole line: the line the limit cuts through is not a bad line.
        text.resize(settings_file_limit);
        const std::size_t last_line_end = text.rfind('\n');
        text.resize(last_line_end == std::string::npos ? 0 : last_line_end + 1);
        std::fprintf(stderr, "sk: %s: longer than %zu bytes: cut there, the line it cuts and the rest are not read\n",
                     options::printable(path).c_str(), settings_file_limit);
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

// The settings file, if there is one; its bad lines are said on stderr and skipped.
void read_settings(options::program_options& options) {
  const std::string path = options::settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path.empty()) return;
  const std::string text = read_settings_text(path);
  for (const std::string& warning : options::read_settings_file(text, path, options)) {
    const std::string line = "sk: " + options::printable(warning);
    std::fprintf(stderr, "%s\n", line.c_str());
    pc::say_on_console_first(line.c_str());  // also where the window is the console
  }
}

// --host or --join: the room, the other player and the start agreed before the game
// runs; the play log's matches and ticks drive the keys' mapping and the state hashes.
int start_network_game(const options::program_options& o) {
  net::network_options n;
  n.host = !o.host_server.empty();
  n.server = n.host ? o.host_server : o.join_server;
  n.room = o.room;
  const int code = pc::sdl::start_network_play(n, sk::rules_version, [] { return ::replay::last_tick_state_hash(); });
  if (code != 0) return code;
  ::replay::hash_every_tick(true);
  ::replay::observe({
      [](const pc::match_settings&) { net::match_begins(); },
      [] {
        const ::replay::progress& p = ::replay::where();
        net::tick_ends(static_cast<std::uint32_t>(p.match_ticks), p.rounds);
      },
      [](int, int, std::uint64_t) { net::match_ends(); },
  });
  return 0;
}

pc::host_settings for_the_host(const options::program_options& o) {
  pc::host_settings s;
  s.fullscreen = o.fullscreen;
  s.scale = o.scale;
  s.no_sound = o.no_sound;
  switch (o.console) {
    case options::console_place::automatic: s.console = pc::console_choice::automatic; break;
    case options::console_place::terminal: s.console = pc::console_choice::terminal; break;
    case options::console_place::window: s.console = pc::console_choice::window; break;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  options::program_options options;
  read_settings(options);
  std::string error;
  if (!options::parse_command_line(argc, argv, options, error)) {
    std::fprintf(stderr, "sk: %s\n%s", error.c_str(), options::usage_text().c_str());
    return usage_error;
  }
  if (options.show_help)
    return options::write_requested_output("sk", options::usage_text()) ? 0 : options::output_lost;
  if (options.show_version) {
    const std::string version = std::string("STEZKOVKA+ ") + SK_VERSION + "\n";
    return options::write_requested_output("sk", version) ? 0 : options::output_lost;
  }
  // Before a recording starts, which keeps the language; a playback then takes the
  // recording's own.
  if (const sk::game_texts* texts = sk::texts_of_language(options.way.language)) sk::use_texts(*texts);
  if (!options.replay_path.empty() && options.fast) return replay::exec_fast_player(options.replay_path);
  if (!options.replay_path.empty() &&
      !replay::play_in_window(options.replay_path, options.first_match, pc::sdl::show_in_title, error)) {
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return usage_error;
  }
  if (!options.host_server.empty() || !options.join_server.empty()) {
    if (const int code = start_network_game(options); code != 0) return code;
  }
  if (!options.record_path.empty() && !replay::record_to(options.record_path, error)) {
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return usage_error;
  }
  pc::bind_keys(options.way.keys);
  pc::host_settings platform = for_the_host(options);
  // remember = yes: the last start's choices and window, where nothing else says; never
  // while a recording is made or played, which start from the game's own defaults.
  if (options.way.remember && options.record_path.empty() && options.replay_path.empty()) {
    const options::kept_state kept = programs::keep_for_next_start();
    if (platform.fullscreen == -1 && kept.window.fullscreen >= 0) platform.fullscreen = kept.window.fullscreen;
    if (platform.scale == 0) {
      platform.width = kept.window.width;
      platform.height = kept.window.height;
    }
  }
  // `record = auto`: kept among the newest recordings; the game goes on without if not.
  // After remember, so the recording keeps the choices the game will recall.
  if (options.record_auto && options.record_path.empty() && options.replay_path.empty() &&
      !replay::start_auto_recording(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error))
    std::fprintf(stderr, "sk: %s; the game goes on unrecorded\n", error.c_str());
  pc::set_up_host(platform);
  const int code = options.replay_path.empty() ? sk::run_game() : replay::watch_in_window(sk::run_game);
  pc::game_returned();
  return code;
}
