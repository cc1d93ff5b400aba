// SPDX-License-Identifier: GPL-2.0-or-later
// Warnings about the settings file reach the terminal as printable text only.
#include "options/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct printable_case {
  std::string in;
  std::string out;
};

TEST(PrintableText, EveryByteOutsidePrintableAsciiIsEscaped) {
  const printable_case cases[] = {
      {"scale = 2", "scale = 2"},
      {"", ""},
      {"a\\b", "a\\\\b"},                                      // the escape's own sign doubled
      {std::string("\x1b[2J", 4), "\\x1B[2J"},                 // a terminal's control sequence
      {std::string("x\0y", 3), "x\\x00y"},                     // a NUL inside
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
      {"\xc3\xa1", "\\xC3\\xA1"},                              // UTF-8 too: only ASCII passes
  };
  for (const auto& c : cases) EXPECT_EQ(options::printable(c.in), c.out) << c.in;
}

TEST(PrintableText, AllOfAnyByteStringIsPrintable) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  for (const char c : options::printable(every)) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte <= 0x7e) << static_cast<int>(byte);
  }
}

}  // namespace
