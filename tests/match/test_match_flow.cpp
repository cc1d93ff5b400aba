// SPDX-License-Identifier: GPL-2.0-or-later
// Rounds played the way the screen flow plays them: Escape, keys per tick, a whole match
// and the fifth point's sequence on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "match_support.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "support/headless_fixture.h"

namespace {

using namespace match_support;
namespace hl = pc::headless;

// Plays rounds through play_round and run_tick to pin when keys act, how Escape ends a match and
// how a match is won. Keys meant for a round are queued after enter_round, because the set-up
// drops what is waiting. The fifth point ends its round as an ordinary crash; play_round reports
// the win in the round set up after it, so a test that plays to a win enters one round more. The
// shared match state carries the scores between rounds.
class MatchFlow : public support::headless_test {
 protected:
  sk::match_state m{};
};

TEST_F(MatchFlow, EscapeEndsTheMatchAfterItsTickInEveryMode) {
  for (int mode = 1; mode <= 4; ++mode) {
    support::start_machine();
    m = {};
    const sk::game_settings s = quiet(2, static_cast<std::int16_t>(mode));
    enter_round(m, s);
    hl::key_at(0, escape);
    EXPECT_EQ(sk::play_round(s, m), sk::tick_escape) << "mode " << mode;
    EXPECT_EQ(hl::now_ms(), 20u) << "one tick, no message, no pause; mode " << mode;
    EXPECT_EQ(m.green_score + m.blue_score, 0);
  }
}

TEST_F(MatchFlow, DemoReadsOneByteATickAndTurnsNobody) {
  const sk::game_settings s = quiet(2, 4);
  enter_round(m, s);
  hl::extended_key_at(0, up);
  hl::key_at(0, escape);
  // An extended key is two bytes, 0 and then 72. The demonstration reads one byte a tick, so
  // Escape comes up in the third, and run_tick still returns tick_continue for it.
  const std::int16_t seen[] = {0, up, escape};
  for (std::int16_t expected : seen) {
    ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
    EXPECT_EQ(m.last_key, expected);
    EXPECT_EQ(m.blue.heading, 4);
    EXPECT_EQ(m.green.heading, 2);
  }
  EXPECT_EQ(sk::play_round(s, m), sk::tick_escape);
  // Three ticks of 20 ms: play_round finds Escape in last_key and returns without a fourth.
  EXPECT_EQ(hl::now_ms(), 60u);
}

TEST_F(MatchFlow, EscapeInACrashTickOrDuringTheMessageIsLost) {
  const sk::game_settings s = quiet(2, 1);
  open_round(m, s);
  place(m.green, 100, 200, 2);
  place(m.blue, 400, 200, 4);
  pc::putpixel(101, 200, 15);
  hl::key_at(0, escape);
  hl::key_at(700, escape);  // while the message stands
  // The crash result goes before the Escape read in the same tick, although last_key holds it.
  EXPECT_EQ(sk::play_round(s, m), sk::tick_crash);
  EXPECT_EQ(m.last_key, escape);

  // The set-up zeroes last_key, which loses the first Escape, and drops waiting keys, which loses
  // the second; that one came at 700 ms, while the message stood from 20 to 1520 ms.
  enter_round(m, s);
  EXPECT_EQ(m.last_key, 0);
  EXPECT_EQ(hl::keys_waiting(), 0);
  // Ten ticks are too few to hit anything: green gets from 198 to 208, blue from 438 to 428.
  for (int t = 0; t < 10; ++t) ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.blue_score, 1);
}

TEST_F(MatchFlow, TwoKeysWaitingActInTwoTicks) {
  const sk::game_settings s = quiet(2, 1);
  open_round(m, s);
  place(m.green, 100, 200, 2);
  place(m.blue, 400, 250, 4);
  hl::key_at(0, 'Q');
  hl::extended_key_at(0, up);
  // Both keys are due at once, but a tick takes one of them, in the order they were queued.
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.heading, 1);
  EXPECT_EQ(m.blue.heading, 4);
  EXPECT_EQ(m.green.y, 199) << "the turn takes effect in the same tick";
  EXPECT_EQ(m.blue.x, 399);
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.blue.heading, 1);
  EXPECT_EQ(m.blue.y, 249);
  // With human players both bytes of the arrow are taken in one tick, so last_key holds 72 and not
  // the leading 0.
  EXPECT_EQ(m.last_key, up);
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.last_key, up) << "kept through a tick with no key";
  EXPECT_EQ(m.green.heading, 1);
  EXPECT_EQ(m.blue.heading, 1);
}

// Green wins rounds 1, 3, 5, 7 and 9 (blue turns up into the wall), blue the others.
TEST_F(MatchFlow, FourAllIsDecidedInTheNinthRound) {
  sk::game_settings s = quiet(1, 1);
  s.tick_delay = 1;
  for (int round = 1; round <= 9; ++round) {
    enter_round(m, s);
    // The lowest start row is 207 and the wall's inner row is 149, so the player who turns up
    // crashes after 58 steps at most. The other has 240 columns to cross to the opposite start and
    // is still on free road.
    if (round % 2 == 1) hl::extended_key_at(hl::now_ms(), up);
    else hl::key_at(hl::now_ms(), 'q');
    ASSERT_EQ(sk::play_round(s, m), sk::tick_crash) << "round " << round;
    // Integer division counts the odd and even rounds: after round 9 green has 10 / 2 = 5 and blue
    // 9 / 2 = 4.
    EXPECT_EQ(m.green_score, (round + 1) / 2) << "round " << round;
    EXPECT_EQ(m.blue_score, round / 2) << "round " << round;
  }
  enter_round(m, s);
  EXPECT_EQ(sk::play_round(s, m), sk::tick_won);
  EXPECT_GT(support::count_colour(96, 200, 96 + 19 * 24 - 1, 223, 2), 100);
  // No pixel of colour 3 is left, so the scoreboard with blue's label has been cleared away too.
  EXPECT_EQ(support::count_colour(0, 0, 639, 479, 3), 0);
}

// A sample of the screen taken as a pause begins: the clock before the pause is added, its length,
// and pixel counts where each kind of picture would show.
struct pause {
  std::uint64_t at;
  std::uint16_t ms;
  int crash_message, walls, winner_text, bands;
  std::string green_score_cell;
};

TEST_F(MatchFlow, FifthPointSequenceOnTheClock) {
  sk::game_settings s = quiet(2, 1);
  s.sound_on = 1;
  m.green_score = 4;
  std::vector<pause> pauses;
  hl::on_delay([&](std::uint16_t ms) {
    pauses.push_back({hl::now_ms(), ms, support::count_colour(234, 232, 234 + 23 * 8, 239, 3),
                      support::count_colour(96, 99, 534, 101, 15),
                      support::count_colour(96, 200, 96 + 19 * 24 - 1, 223, 2),
                      support::count_colour(0, 172, 639, 187, 14), score_cell(15, 480)});
  });
  enter_round(m, s);
  hl::extended_key_at(0, up);  // blue turns into the top wall
  ASSERT_EQ(sk::play_round(s, m), sk::tick_crash);
  EXPECT_EQ(m.green_score, 5);
  const std::size_t crash_tick_end = pauses.size();
  enter_round(m, s);
  hl::key_at(hl::now_ms() + 2500, 'z');  // typed during the winner's screen
  ASSERT_EQ(sk::play_round(s, m), sk::tick_won);
  // The hook refers to the local vector, so it must be gone before the test ends.
  hl::on_delay(nullptr);

  // The crash tick's click, the crash tone, the message.
  std::size_t i = 0;
  // The tone is found by its shape, 40 pauses of 10 ms and then one of 1500. The size is tested
  // before pauses[i + 40] is read.
  while (i < pauses.size() && !(pauses[i].ms == 10 && pauses[i].crash_message == 0 &&
                                i + 40 < pauses.size() && pauses[i + 40].ms == 1500))
    ++i;
  ASSERT_LT(i, pauses.size()) << "no crash tone followed by the message";
  const std::uint64_t tone_start = pauses[i].at;
  for (std::size_t k = i; k < i + 40; ++k) ASSERT_EQ(pauses[k].ms, 10u);
  i += 40;
  EXPECT_EQ(pauses[i].at, tone_start + 400);
  EXPECT_GT(pauses[i].crash_message, 50) << "blue's message stands through the 1500 ms";
  EXPECT_EQ(i + 1, crash_tick_end);
  ++i;

  // The next round: one tick, the still arena with 5 on the board, the victory tone.
  ASSERT_EQ(pauses[i].ms, 20u);
  // 400 ms of tone and 1500 ms of message; setting up the next round takes no virtual time.
  EXPECT_EQ(pauses[i].at, tone_start + 1900);
  ++i;
  ASSERT_EQ(pauses[i].ms, 1000u);
  EXPECT_GT(pauses[i].walls, 400) << "the arena stays during the pause";
  const std::string board_at_pause = pauses[i].green_score_cell;
  ++i;
  const std::uint64_t victory_start = pauses[i].at;
  // 1900 so far, plus the 20 ms tick and the 1000 ms pause.
  EXPECT_EQ(victory_start, tone_start + 2920);
  // Each step of the tone is a pair of pauses, so i moves on by two, and 95 steps of 17 ms make
  // 1615 ms.
  for (int k = 0; k < 95; ++k, i += 2) {
    ASSERT_EQ(pauses[i].ms, 10u) << k;
    ASSERT_EQ(pauses[i + 1].ms, 7u) << k;
    EXPECT_GT(pauses[i].walls, 400) << "the arena stays during the tone";
  }
  ASSERT_EQ(pauses[i].ms, 2000u);
  EXPECT_EQ(pauses[i].at, victory_start + 1615);
  EXPECT_GT(pauses[i].winner_text, 100);
  EXPECT_GT(pauses[i].bands, 1000);
  EXPECT_EQ(pauses[i].walls, 0);
  EXPECT_EQ(i + 1, pauses.size());
  EXPECT_EQ(hl::now_ms(), victory_start + 1615 + 2000);

  const auto& log = hl::speaker_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().at_ms, victory_start + 1615);
  EXPECT_FALSE(log.back().on);

  // The flow's wait takes the key typed meanwhile at once.
  EXPECT_EQ(pc::getch(), 'z');
  EXPECT_EQ(hl::now_ms(), victory_start + 3615);
  // Compared last, since digit_alone clears the screen; the cell was kept as text from the pause.
  EXPECT_EQ(board_at_pause, digit_alone(15, 5, 480));
}

TEST_F(MatchFlow, WithSoundOffTheWinnerFollowsAfterOneSecond) {
  const sk::game_settings s = quiet(2, 1);
  m.blue_score = 5;
  enter_round(m, s);
  EXPECT_EQ(sk::play_round(s, m), sk::tick_won);
  // The tick, the still arena and the winner's screen, with no tone between the last two.
  EXPECT_EQ(hl::now_ms(), 20u + 1000u + 2000u);
  EXPECT_TRUE(hl::speaker_log().empty());
  EXPECT_GT(support::count_colour(102, 200, 102 + 18 * 24 - 1, 223, 3), 100);
  EXPECT_EQ(support::count_colour(0, 0, 639, 479, 2), 0);
}

TEST_F(MatchFlow, OpeningTicksCountOnlyWhilePending) {
  const sk::game_settings s = quiet(2, 3);
  enter_round(m, s);
  m.green.opening_turn_pending = 1;  // left over: a human's flag that mode 3 would zero
  // In mode 3 blue is the computer, so the reset zeroes green's planted flag and the five ticks
  // count for blue alone.
  sk::reset_round_state(m, s);
  for (int t = 0; t < 5; ++t) ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.opening_ticks, 0);
  EXPECT_EQ(m.blue.opening_ticks, 5);
}

}  // namespace
