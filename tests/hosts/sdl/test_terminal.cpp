// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal as the text console: colours, rows of code page 437 text, key bytes.
#include "hosts/sdl/terminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pc::sdl;
using pc::detail::text_cell;

TEST(SdlTerminal, EgaColoursToAnsi) {
  // EGA: black blue green cyan red magenta brown grey, then the bright ones.
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_foreground(c), expected[c]) << c;
}

void put(text_cell (&row)[80], int col, const char* s, int colour) {
  for (; *s; ++s, ++col) row[col - 1] = text_cell{static_cast<std::uint8_t>(*s), static_cast<std::uint8_t>(colour)};
}

TEST(SdlTerminal, RowWithColoursAndShades) {
  text_cell row[80];
  put(row, 1, "\xB0\xB1\xB2", 11);
  put(row, 5, "STEZKOVKA+", 9);
  char out[row_text_room];
  const std::string s(out, render_row_ansi(row, 4, out));
  // Each colour on black, whatever the terminal's own background.
  EXPECT_EQ(s, "\x1b[4;1H\x1b[0;96;40m\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 \x1b[0;94;40mSTEZKOVKA+");
}

// The longest row there can be: every cell a three-byte glyph in a colour of its own.
TEST(SdlTerminal, WorstRowFitsItsRoom) {
  text_cell row[80];
  for (int i = 0; i < 80; ++i) row[i] = text_cell{0xB0, static_cast<std::uint8_t>(i % 2 == 0 ? 9 : 14)};
  char out[row_text_room + 64];
  const std::size_t n = render_row_ansi(row, 25, out);
  EXPECT_LE(n, row_text_room);
  EXPECT_EQ(n, std::string("\x1b[25;1H").size() + 80 * (std::string("\x1b[0;94;40m").size() + 3));
}

TEST(SdlTerminal, PlainRowTrimsTrailingBlanks) {
  text_cell row[80];
  put(row, 1, "Control-Break stisknut.  Program je prerusen...", 7);
  char out[row_text_room];
  EXPECT_EQ(std::string(out, render_row_plain(row, out)), "Control-Break stisknut.  Program je prerusen...");
  text_cell blank[80];
  EXPECT_EQ(render_row_plain(blank, out), 0u);
}

TEST(SdlTerminal, FullRowOfShadesFitsTheRoom) {
  text_cell row[80];
  for (int i = 0; i < 80; ++i) row[i] = text_cell{static_cast<std::uint8_t>(0xB0 + i % 3), static_cast<std::uint8_t>(i % 16)};
  char out[row_text_room];
  EXPECT_LE(render_row_ansi(row, 25, out), row_text_room);
}

TEST(SdlTerminal, TerminalBytesToKeys) {
  const struct {
    const char* bytes;
    std::size_t used;
    std::vector<int> key;  // {byte} or {0, scan}
  } cases[] = {
      {"\x1b[A", 3, {0, 72}}, {"\x1b[D", 3, {0, 75}}, {"\x1b[C", 3, {0, 77}}, {"\x1b[B", 3, {0, 80}},
      {"\x1b[6~", 4, {0, 81}}, {"\x1b[3~", 4, {0, 83}}, {"\x1bOP", 3, {0, 59}}, {"\x1b[24~", 5, {0, 134}},
      {"\x1b", 1, {27}}, {"\r", 1, {13}}, {"\n", 1, {13}}, {"\x7f", 1, {8}}, {"q", 1, {'q'}},
      {"Qx", 1, {'Q'}}, {"\xC3\xA9", 2, {0x82}},
  };
  for (const auto& c : cases) {
    std::size_t used = 0;
    const key_list keys = map_terminal_bytes(reinterpret_cast<const unsigned char*>(c.bytes), std::strlen(c.bytes), used);
    EXPECT_EQ(used, c.used) << c.bytes + 1;
    ASSERT_EQ(keys.count, 1) << c.bytes + 1;
    std::vector<int> got = keys.keys[0].extended ? std::vector<int>{0, keys.keys[0].value} : std::vector<int>{keys.keys[0].value};
    EXPECT_EQ(got, c.key) << c.bytes + 1;
  }
}

}  // namespace
