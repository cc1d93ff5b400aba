// SPDX-License-Identifier: GPL-2.0-or-later
// Text from a file or the environment made safe for a terminal: what sk says about its
// settings file (a binary file's bytes must not reach the terminal as control codes).
// Called by sk's main before it writes a warning to stderr.
#pragma once

#include <string>
#include <string_view>

namespace options {

// Printable ASCII as it is, a backslash doubled, every other byte as \xHH.
std::string printable(std::string_view text);

}  // namespace options
