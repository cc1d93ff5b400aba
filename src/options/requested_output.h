// SPDX-License-Identifier: GPL-2.0-or-later
// Output a user asked for (sk --help, --version; sk-replay's report): written whole, or
// the program says so on stderr and ends with a failure, never a success with the text
// lost (a full disk, a closed standard output, a reader gone). Called by sk's main and
// sk-replay's player.
#pragma once

#include <string_view>

namespace options {

// The exit status of a program whose requested output was lost.
constexpr int output_lost = 1;

// `text` to standard output, flushed. False, with "PROGRAM: standard output: WHY" on
// stderr, when any of it could not be written.
bool write_requested_output(std::string_view program, std::string_view text);

}  // namespace options
