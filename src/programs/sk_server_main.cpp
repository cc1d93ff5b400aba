// SPDX-License-Identifier: GPL-2.0-or-later
// sk-server: the meeting point of network play (docs/network-server.md).
#include <cstdio>
#include <iostream>
#include <string>

#include "server/listener.h"
#include "server/server_options.h"

// Parses the command line, answers a request for help or the version with status 0, and otherwise
// returns the listener's status; a bad command line gives 2.
int main(int argc, char** argv) {
  server::server_options options;
  std::string error;
  if (!server::parse_command_line(argc, argv, options, error)) {
    std::cerr << "sk-server: " << error << "\n";
    return 2;
  }
  if (options.show_help) {
    std::cout << server::usage_text();
    return 0;
  }
  if (options.show_version) {
    std::cout << "sk-server " SK_VERSION "\n";
    return 0;
  }
  // endl flushes, so the line reaches a pipe or a log while run is still going.
  const int status = server::run(
      options, [](const std::string& where) { std::cout << "listening on " << where << std::endl; }, error);
  if (status != 0) std::cerr << "sk-server: " << error << "\n";
  return status;
}
