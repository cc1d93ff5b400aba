// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/screen_check.h"
#include "pc/screen_memory.h"
#include "hosts/headless/headless.h"
#include "shell/exit_sequence.h"

namespace {

namespace hl = pc::headless;

// Runs the exit sequence on a fresh headless machine, then reads the text cells, the cursor, the
// clock and the speaker log it leaves behind. The cell helpers take columns and rows counted from
// 1, as the program does, and subtract one for the array. Graphics must be open before the
// sequence starts, which SetUp sees to.
std::string row_text(int row, int from, int to) {
  std::string out;
  for (int col = from; col <= to; ++col)
    out.push_back(static_cast<char>(pc::detail::text().cells[row - 1][col - 1].ch));
  return out;
}
int cell_colour(int col, int row) { return pc::detail::text().cells[row - 1][col - 1].colour; }
int cell_char(int col, int row) { return pc::detail::text().cells[row - 1][col - 1].ch; }

class Farewell : public ::testing::Test {
 protected:
  void SetUp() override { support::start_machine(); }
};

TEST_F(Farewell, EveryLineIsFiftyFiveCharacters) {
  // 55 characters fill columns 13 to 67 exactly; a shorter line would let the band show through.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::strlen(sk::farewell_line_text(i)), 55u) << "line " << i;
}

TEST_F(Farewell, TheScreenLeftBehind) {
  sk::run_exit_sequence(1);
  const auto& screen = pc::detail::text();
  ASSERT_EQ(screen.mode, pc::detail::console_mode::text);

  const int line_colours[] = {9, 12, 14, 14, 14, 10};
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The six text lines lie in rows 4 to 9, so row - 4 below indexes their colours: row 9 takes
      // the sixth, 10.
      const bool in_line = row >= 4 && row <= 9 && col >= 13 && col <= 67;
      if (row > 12) {
        EXPECT_EQ(cell_char(col, row), ' ') << "row " << row << " col " << col;
      } else if (!in_line) {
        // The band runs on from row to row: rows 1, 4, 7, 10 start light, 2, 5, 8, 11 dark.
        const int expected = 0xb0 + ((row - 1) * 80 + (col - 1)) % 3;
        EXPECT_EQ(cell_char(col, row), expected) << "row " << row << " col " << col;
        EXPECT_EQ(cell_colour(col, row), 11) << "row " << row << " col " << col;
      } else {
        EXPECT_EQ(cell_colour(col, row), line_colours[row - 4]) << "row " << row << " col " << col;
      }
    }
  }
  // A row has 80 cells and 80 % 3 is 2, so each row starts two shades further on: row 2 at 176 + 2
  // = 178, row 3 at 176 + 160 % 3 = 177, and row 4 at 176 again.
  for (int row : {1, 4, 7, 10}) EXPECT_EQ(cell_char(1, row), 176);
  for (int row : {2, 5, 8, 11}) EXPECT_EQ(cell_char(1, row), 178);
  for (int row : {3, 6, 9, 12}) EXPECT_EQ(cell_char(1, row), 177);

  EXPECT_EQ(row_text(4, 13, 67), "                   STEZKOVKA+ v. 2.0                   ");
  EXPECT_EQ(row_text(9, 13, 67), "        Hru muzete znovu spustit napsanim 'sk'         ");
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(row_text(4 + i, 13, 67), sk::farewell_line_text(i));

  EXPECT_EQ(screen.col, 1);
  EXPECT_EQ(screen.row, 15);
  EXPECT_EQ(screen.colour, 7);
}

TEST_F(Farewell, TakesTheSweepAndThePauseAndSwallowsKeys) {
  for (std::int16_t sound : {std::int16_t{1}, std::int16_t{0}}) {
    // The second pass needs a clock at 0 and an empty speaker log again, as the times below are
    // absolute.
    SetUp();
    hl::key_at(100, 'x');   // during the sweep
    hl::key_at(1500, 'y');  // during the pause
    std::uint64_t graphics_closed_at = 0;
    hl::on_delay([&](std::uint16_t ms) {
      // The pause is recognised by its length. The hook runs before the clock moves on, so it
      // reads the pause's start, 825, and not its end, 1824.
      if (ms == 999) graphics_closed_at = hl::now_ms();
    });
    sk::run_exit_sequence(sound);
    // The hook holds a reference to a local of this pass, so it is removed before that goes out of
    // scope.
    hl::on_delay(nullptr);
    EXPECT_EQ(graphics_closed_at, 825u) << "sound " << sound;
    EXPECT_EQ(hl::now_ms(), 825u + 999u) << "sound " << sound;
    EXPECT_EQ(hl::keys_waiting(), 0) << "sound " << sound;
    // With sound on, 55 steps of two tones and one final silence make 111 entries.
    if (sound == 0) EXPECT_TRUE(hl::speaker_log().empty());
    else EXPECT_EQ(hl::speaker_log().size(), 111u);
  }
}

}  // namespace
