// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "menu/screen_check.h"
#include "pc/screen_memory.h"
#include "hosts/headless/headless.h"
#include "rules/discard_waiting_keys.h"
#include "shell/flow.h"

namespace {

namespace hl = pc::headless;

// Plays the program through run_game with keys scripted at fixed milliseconds, then checks the
// screen, the clock and the speaker log. Each run needs the reset first and its keys queued before
// the start. Runs meant to stop at a wait are left without further keys, which ends them with
// keys_ran_out; the others return normally after the farewell. Sounds are counted from the first
// time up to, but not including, the second.
int count_sounds_from(std::uint64_t from, std::uint64_t to) {
  int n = 0;
  for (const auto& e : hl::speaker_log())
    if (e.on && e.at_ms >= from && e.at_ms < to) ++n;
  return n;
}

TEST(Flow, DiscardWaitingKeysDropsEverythingAndNeverWaits) {
  hl::reset();
  hl::key_at(0, 'a');
  // On DOS an extended key is read as a zero byte and then its code, so both have to be drained.
  hl::extended_key_at(0, 72);
  hl::key_at(0, 'b');
  // This key is still to come at time 0; waiting for it would move the clock, which the checks
  // below would show.
  hl::key_at(50, 'c');
  sk::discard_waiting_keys();
  EXPECT_EQ(hl::keys_waiting(), 0);
  EXPECT_EQ(hl::now_ms(), 0u);
  sk::discard_waiting_keys();  // nothing waiting: returns at once
  EXPECT_EQ(hl::now_ms(), 0u);
}

TEST(Flow, AWholeRunFromStartToFarewell) {
  hl::reset();
  hl::key_at(2000, ' ');   // start a match
  hl::key_at(3000, 27);    // leave the match
  hl::key_at(4000, 27);    // ask to leave
  hl::key_at(4005, 'a');   // typed during the beep: answers the question
  // Starts at -1 so that the 0 checked below can only come from run_game returning.
  int code = -1;
  try {
    code = sk::run_game();
  } catch (const hl::program_end& end) {
    FAIL() << "program ended early: code " << end.code << " keys ran out " << end.keys_ran_out;
  }
  EXPECT_EQ(code, 0);
  EXPECT_GT(count_sounds_from(2000, 3050), 10) << "the match clicked its ticks";
  const auto& screen = pc::detail::text();
  EXPECT_EQ(screen.mode, pc::detail::console_mode::text);
  EXPECT_EQ(screen.cells[0][0].ch, 0xb0);
  // The array counts from 0: this is row 4, column 13, the first cell of the first farewell line.
  EXPECT_EQ(screen.cells[3][12].colour, 9);
  EXPECT_EQ(screen.row, 15);
  EXPECT_EQ(screen.col, 1);
  EXPECT_EQ(hl::keys_waiting(), 0);
}

TEST(Flow, ADeclinedQuestionDrawsTheMenuAgainWithTheSettingsKept) {
  hl::reset();
  hl::key_at(2000, '4');  // speed to "RYCHLA"
  hl::key_at(2100, 13);   // green player to the computer
  hl::key_at(2200, 27);
  hl::key_at(2300, 'n');
  const auto end = support::run_to_end([] { sk::run_game(); });
  EXPECT_TRUE(end.keys_ran_out) << "back in the menu, waiting";
  EXPECT_EQ(hl::now_ms(), 2300u + 300u) << "the rising sweep, then the menu";
  // The sweep's 30 tones start 10 ms apart, the last at 2590, so the window up to 2600 holds them
  // exactly.
  EXPECT_EQ(count_sounds_from(2300, 2600), 30) << "rising sweep";
  EXPECT_TRUE(sk_test::text_shows(126, 60, "STEZKOVKA+", 5, 12));
  EXPECT_EQ(pc::getpixel(0, 48), 15) << "the stripes are back";
  // The chosen speed carries colour 13 and the former one has fallen back to 5, so the redrawn
  // menu kept the setting.
  EXPECT_TRUE(sk_test::text_shows(396, 208, "RYCHLA", 1, 13));
  EXPECT_TRUE(sk_test::text_shows(336, 208, "STREDNI", 1, 5));
  EXPECT_TRUE(sk_test::text_shows(198, 316, "POCITAC", 1, 15));
  EXPECT_TRUE(sk_test::text_shows(348, 316, "SIPKY - NAHORU", 1, 15));
}

TEST(Flow, EscapeQuicklyFollowedByADoesNotWaitForTheQuestion) {
  hl::reset();
  hl::key_at(2000, 27);
  hl::key_at(2001, 'a');
  EXPECT_EQ(sk::run_game(), 0);
  // The beep lasts until 2020 and the answer is waiting by then, so the sweep of 825 ms and the
  // pause of 999 ms follow directly, ending at 3844.
  EXPECT_EQ(hl::now_ms(), 2020u + 825u + 999u);
}

}  // namespace

namespace {

TEST(Flow, AFinishedMatchWaitsOnTheWinnersScreenThenAnyKeyLeadsToTheMenu) {
  hl::reset();
  // Three presses of Enter, at 2000, 2100 and 2200, hand both players to the computer, so the
  // match needs no keys.
  for (unsigned i = 0; i < 3; ++i) hl::key_at(2000 + 100 * i, 13);  // the demonstration
  hl::key_at(2400, ' ');
  // The match plays itself; with no key left the flow waits on the winner's screen.
  auto end = support::run_to_end([] { sk::run_game(); });
  ASSERT_TRUE(end.keys_ran_out);
  const bool green_won = sk_test::text_shows(96, 200, "ZELENY HRAC VYHRAL!", 3, 2);
  const bool blue_won = sk_test::text_shows(102, 200, "MODRY HRAC VYHRAL!", 3, 3);
  EXPECT_TRUE(green_won || blue_won) << "the winner's screen stands during the wait";
  // The clock stands where the keys ran out, which is when the wait began. The second run relies
  // on a reset making the match repeat to the millisecond; otherwise its Escape could fall into
  // play.
  const std::uint64_t waited_from = hl::now_ms();

  // The same run again, now with Escape at the winner's screen: it only leads to the menu.
  hl::reset();
  for (unsigned i = 0; i < 3; ++i) hl::key_at(2000 + 100 * i, 13);
  hl::key_at(2400, ' ');
  hl::key_at(waited_from + 500, 27);
  end = support::run_to_end([] { sk::run_game(); });
  ASSERT_TRUE(end.keys_ran_out);
  // No time passes after the key: neither a beep nor the leave question comes between.
  EXPECT_EQ(hl::now_ms(), waited_from + 500) << "back in the menu at once";
  EXPECT_EQ(pc::getpixel(0, 48), 15) << "the menu is drawn";
  EXPECT_TRUE(sk_test::text_shows(198, 316, "POCITAC", 1, 15)) << "still the demonstration";
  EXPECT_TRUE(sk_test::text_shows(348, 316, "POCITAC", 1, 15));
}

}  // namespace
