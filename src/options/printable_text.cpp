// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/printable_text.h"

#include <cstdio>

namespace options {
namespace {

// Escapes text byte by byte, so each byte of a UTF-8 character gets its own \xHH.
constexpr unsigned char first_printable = 0x20;
constexpr unsigned char last_printable = 0x7E;

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Left as a negative char, 0xE9 would print as FFFFFFE9.
    const auto byte = static_cast<unsigned char>(c);
    // Doubled, so a literal \x1B in the text differs from an escaped byte.
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= first_printable && byte <= last_printable) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      out += escaped;
    }
  }
  return out;
}

}  // namespace options
