// SPDX-License-Identifier: GPL-2.0-or-later
// sk-server's network: the TCP listener, HTTP and WebSocket through Boost.Beast, on
// one thread. Called once by sk-server's main.
#pragma once

#include <functional>
#include <string>

#include "server/server_options.h"

namespace server {

// Listens as `o` says, calls `listening` with "ADDRESS:PORT" once it does, and serves
// until SIGTERM or SIGINT, then returns 0. A listener that cannot be opened: 1, with a
// one-line `error`.
int run(const server_options& o, const std::function<void(const std::string&)>& listening, std::string& error);

}  // namespace server
