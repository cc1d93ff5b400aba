// SPDX-License-Identifier: GPL-2.0-or-later
// The network play's options of the command line (parse_command_line calls these).
// Pure code.
#pragma once

#include <string>
#include <string_view>

#include "options/options.h"

namespace options {

// --host ADDR, --join ADDR or --room NAME with its value; false and a one-line error.
bool parse_network_option(std::string_view arg, std::string_view value, program_options& o, std::string& error);
// After the whole command line: the network options agree with each other and the rest.
bool check_network_options(const program_options& o, std::string& error);

}  // namespace options
