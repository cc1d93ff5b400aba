// SPDX-License-Identifier: GPL-2.0-or-later
// The command line's network play: --host ADDR, --join ADDR, --room NAME.
#include "options/network_options.h"

namespace options {
namespace {

// Takes the network options in two steps: parse_network_option stores each value as it is met, and
// check_network_options tests how they go together, so their order does not matter. An empty
// string in program_options means the option was not given, which is why an empty value is
// refused. Both lengths here are allowed themselves.
constexpr std::size_t shortest_room = 6, longest_room = 16;

bool room_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool parse_network_option(std::string_view arg, std::string_view value, program_options& o, std::string& error) {
  if (value.empty()) {
    error = "option '" + std::string(arg) + "' needs a value";
    return false;
  }
  // arg must be one of the three names: what is neither --room nor --host is stored as --join.
  if (arg == "--room") {
    bool letters = value.size() >= shortest_room && value.size() <= longest_room;
    for (const char c : value) letters = letters && room_letter(c);
    if (!letters) {
      error = "--room is 6 to 16 of A-Z a-z 0-9 and -, not '" + std::string(value) + "'";
      return false;
    }
    o.room = std::string(value);
  } else {
    (arg == "--host" ? o.host_server : o.join_server) = std::string(value);
  }
  return true;
}

bool check_network_options(const program_options& o, std::string& error) {
  const bool network = !o.host_server.empty() || !o.join_server.empty();
  if (!o.host_server.empty() && !o.join_server.empty()) {
    error = "--host and --join cannot be used together";
    return false;
  }
  // Only --join is held to a room name; --host passes without one.
  if (!o.join_server.empty() && o.room.empty()) {
    error = "--join needs the room's name: --room NAME";
    return false;
  }
  if (!network && !o.room.empty()) {
    error = "--room names a network game's room: it needs --host or --join";
    return false;
  }
  if (network && !o.replay_path.empty()) {
    error = "--replay plays a recording alone, not over the network";
    return false;
  }
  return true;
}

}  // namespace options
