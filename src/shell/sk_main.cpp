// SPDX-License-Identifier: GPL-2.0-or-later
// The program: how it was asked to run (command line, settings file), then the game.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "launch/launch_options.h"
#include "replay/replay_launch.h"
#include "shell/flow.h"

namespace {

constexpr int usage_error = 2;

// The settings file, if there is one; its bad lines are said on stderr and skipped.
void read_settings(launch::launch_options& options) {
  const std::string path = launch::settings_file_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (path.empty()) return;
  std::ifstream file(path);
  if (!file) return;
  std::ostringstream text;
  text << file.rdbuf();
  for (const std::string& warning : launch::read_settings_file(text.str(), path, options))
    std::fprintf(stderr, "sk: %s\n", warning.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  launch::launch_options options;
  read_settings(options);
  std::string error;
  if (!launch::parse_command_line(argc, argv, options, error)) {
    std::fprintf(stderr, "sk: %s\n%s", error.c_str(), launch::usage_text().c_str());
    return usage_error;
  }
  if (options.show_help) {
    std::fputs(launch::usage_text().c_str(), stdout);
    return 0;
  }
  if (options.show_version) {
    std::printf("STEZKOVKA+ %s\n", SK_VERSION);
    return 0;
  }
  if (!options.replay_path.empty() && options.fast) return replay::exec_fast_player(options.replay_path);
  if (!options.replay_path.empty() && !replay::start_window_playback(options.replay_path, error)) {
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return usage_error;
  }
  if (!options.record_path.empty() && !replay::start_recording(options.record_path, error)) {
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return usage_error;
  }
  return sk::run_game();
}
