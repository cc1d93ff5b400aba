// SPDX-License-Identifier: GPL-2.0-or-later
// How the program is asked to run: the command line and the settings file. The game
// itself takes no options; these only tell the host how to show and sound it.
// Pure code: nothing here opens a file, reads the environment or prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/own_way.h"

namespace options {

enum class console_place {
  automatic,  // the terminal if the game was started from one, else the window
  terminal,
  window,
};

struct program_options {
  bool show_help = false;
  bool show_version = false;
  int fullscreen = -1;  // -1: as the host starts (windowed); 0 windowed; 1 full screen
  int scale = 0;        // whole multiples of the page for the window; 0: the largest that fits
  bool no_sound = false;
  console_place console = console_place::automatic;
  std::string record_path;  // write the match as it is played
  std::string replay_path;  // play a recording back
  bool fast = false;        // with a replay: headless, as fast as it goes
  std::uint32_t first_match = 0;  // --match N: a replay in the window starts at match N
  bool record_auto = false; // settings file `record = auto`: every session kept
  own_way way;              // the language (own_way.h)
  std::string host_server;  // --host: open a room on this server (HOST:PORT)
  std::string join_server;  // --join: join a room on this server
  std::string room;         // --room: the room's name
};

constexpr int max_scale = 16;
// A recording holds at most this many matches (its format's limit).
constexpr std::uint32_t max_match_number = 1u << 20;

// The command line over `options` (which may already hold the settings file's values).
// On a bad option or value: false and a one-line `error`.
bool parse_command_line(int argc, const char* const* argv, program_options& options,
                        std::string& error);

// The settings file's text over `options`: one `name = value` a line, `#` starts a
// comment. A line it cannot read leaves that setting as it was and gives one warning,
// "FILE:LINE: what is wrong".
std::vector<std::string> read_settings_file(std::string_view text, std::string_view file_name,
                                            program_options& options);

// Where the settings file lives: $XDG_CONFIG_HOME/stezkovka/sk.conf, else
// $HOME/.config/stezkovka/sk.conf; empty when neither variable is set.
std::string settings_file_path(const char* xdg_config_home, const char* home);

// The text of --help.
std::string usage_text();

}  // namespace options
