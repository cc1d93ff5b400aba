// SPDX-License-Identifier: GPL-2.0-or-later
// sk-server's command line. Pure code: nothing here prints or opens anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server/lobby.h"

namespace server {

constexpr std::uint16_t default_port = 8490;

struct server_options {
  bool show_help = false;
  bool show_version = false;
  std::string address = "127.0.0.1";  // a numeric IPv4 or IPv6 address
  std::uint16_t port = default_port;  // 0: any free port (the first line tells which)
  std::size_t max_connections = 4096;  // open TCP connections of any kind
  // Of them from one address; 0: no such limit (behind a proxy every client is the proxy).
  std::size_t max_per_address = 0;
  lobby_limits limits;
  // A folder with the page's files to serve beside the WebSocket (--page); empty: none.
  std::string page_dir;
};

// The command line over `o`. On a bad option or value: false and a one-line `error`.
bool parse_command_line(int argc, const char* const* argv, server_options& o, std::string& error);

// "ADDR:PORT" or "[ADDR]:PORT" (IPv6) into address and port; false if it is neither.
bool parse_listen(const std::string& text, std::string& address, std::uint16_t& port);

std::string usage_text();

}  // namespace server
