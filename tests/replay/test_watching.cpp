// SPDX-License-Identifier: GPL-2.0-or-later
// The watching keys' policy: key -> action -> speed or target, for every host alike.
#include <gtest/gtest.h>

#include <string>

#include "replay/watching.h"

namespace {

using namespace replay::watching;

TEST(watching, the_pc_keys_give_their_actions) {
  struct byte_case {
    int byte;
    action expected;
  };
  // Both cases of n count, but '=' does nothing, even where it shares a key with '+'.
  const byte_case bytes[] = {{'+', action::faster}, {'-', action::slower},   {'n', action::next_match},
                             {'N', action::next_match}, {27, action::quit}, {'=', action::none},
                             {'w', action::none},   {' ', action::none},     {13, action::none}};
  for (const byte_case& c : bytes) EXPECT_EQ(action_of_byte(c.byte), c.expected) << c.byte;
  struct scan_case {
    int scan;
    action expected;
  };
  // Scan codes are looked up apart from character bytes, since the same number can mean different
  // keys in the two. The last three codes check that other keys do not seek.
  const scan_case scans[] = {{0x4D, action::ahead},          {0x4B, action::back},  {0x51, action::next_round},
                             {0x49, action::previous_round}, {0x47, action::start}, {0x48, action::none},
                             {0x50, action::none},           {0x4F, action::none},  {0x3B, action::none}};
  for (const scan_case& c : scans) EXPECT_EQ(action_of_scan_code(c.scan), c.expected) << c.scan;
}

TEST(watching, speeds_go_from_a_quarter_to_64_times_then_as_fast_as_it_goes) {
  const char* const texts[] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x", "16x", "32x", "64x", "fastest"};
  speed s = slowest;
  // The speed is stepped while i counts, which ties the order of the speeds to the table. The last
  // pass calls faster at the fastest speed already, so the check after the loop proves that it
  // stops there.
  for (int i = 0; i <= fastest; ++i) {
    EXPECT_EQ(speed_text(s), texts[i]);
    EXPECT_EQ(tones_heard(s), s == normal_speed);
    s = faster(s);
  }
  EXPECT_EQ(s, fastest);  // stays there
  // Twenty steps are more than the scale has, so slower is also tried at the bottom end.
  for (int i = 0; i < 20; ++i) s = slower(s);
  EXPECT_EQ(s, slowest);
  // A tick of 1 ms and the title's wait of 3000 ms at each speed.
  const std::uint64_t one_ms[] = {4000, 2000, 1000, 500, 250, 125, 62, 31, 15, 0};
  // Waits are in microseconds with the fraction dropped: 1 ms at 32x is 1000 / 32 = 31.25, so 31.
  // The whole wait is scaled at once: 3000 ms at 64x gives 46875, where 3000 waits of 15 would
  // give only 45000.
  const std::uint64_t three_s[] = {12000000, 6000000, 3000000, 1500000, 750000, 375000, 187500, 93750, 46875, 0};
  for (speed k = slowest; k <= fastest; ++k) {
    EXPECT_EQ(wait_us(k, 1), one_ms[k]) << speed_text(k);
    EXPECT_EQ(wait_us(k, 3000), three_s[k]) << speed_text(k);
  }
}

TEST(watching, each_moving_key_has_its_target) {
  // Here rounds counts through the whole recording and match_rounds within the current match: this
  // is round 3 of match 2 and the seventh round overall.
  position in_round;
  in_round.matches = 2;
  in_round.rounds = 7;
  in_round.match_rounds = 3;
  in_round.in_match = true;
  in_round.game_ms = 65000;
  position at_start;
  position first_round = in_round;
  first_round.matches = 1;
  first_round.rounds = 1;
  first_round.match_rounds = 1;
  first_round.game_ms = 4000;
  // Same counters as in_round, with only in_match cleared, so a different target can come from
  // that flag alone.
  position between = in_round;
  between.in_match = false;
  struct target_case {
    const char* name;
    action a;
    position at;
    target expected;
  };
  // A target names one goal and leaves its other fields 0. Right from 65000 ms aims at 75000; left
  // from 4000 ms is held at 0. Page up inside round 7 aims at round 6, but once the match is over
  // it aims at round 7, the last one played.
  const target_case cases[] = {
      {"right", action::ahead, in_round, {0, 0, 75000}},
      {"left", action::back, in_round, {0, 0, 55000}},
      {"left near the start", action::back, first_round, {0, 0, 0}},
      {"page down", action::next_round, in_round, {0, 8, 0}},
      {"page up", action::previous_round, in_round, {0, 6, 0}},
      {"page up in the first round", action::previous_round, first_round, {0, 1, 0}},
      {"page up between matches", action::previous_round, between, {0, 7, 0}},
      {"page up before any match", action::previous_round, at_start, {0, 0, 0}},
      {"home", action::start, in_round, {0, 0, 0}},
      {"n", action::next_match, in_round, {3, 0, 0}},
      {"n at the start", action::next_match, at_start, {1, 0, 0}},
  };
  for (const target_case& c : cases) {
    // Filled with 99 so that a field target_of failed to write, even one due to be 0, would show.
    target t{99, 99, 99};
    ASSERT_TRUE(target_of(c.a, c.at, t)) << c.name;
    EXPECT_EQ(t.matches, c.expected.matches) << c.name;
    EXPECT_EQ(t.rounds, c.expected.rounds) << c.name;
    EXPECT_EQ(t.game_ms, c.expected.game_ms) << c.name;
  }
  // These actions move nowhere, so only the false result is checked, not what is left in the
  // target.
  for (action a : {action::none, action::faster, action::slower, action::quit}) {
    target t;
    EXPECT_FALSE(target_of(a, in_round, t));
  }
}

TEST(watching, a_target_behind_plays_from_the_start_and_one_ahead_plays_on) {
  position at;
  at.matches = 1;
  at.rounds = 2;
  at.match_rounds = 2;
  at.in_match = true;
  at.game_ms = 30000;
  struct rewind_case {
    action a;
    bool rewinds;
  };
  const rewind_case cases[] = {{action::ahead, false},         {action::back, true},  {action::next_round, false},
                               {action::previous_round, true}, {action::start, true}, {action::next_match, false}};
  for (const rewind_case& c : cases) {
    // A fresh state for each action, because apply leaves the state seeking.
    state s;
    apply(s, c.a, at);
    EXPECT_TRUE(s.seeking);
    EXPECT_EQ(s.rewind, c.rewinds) << static_cast<int>(c.a);
    EXPECT_EQ(wait_us(s, 1000), 0u) << "a seek does not wait";
    EXPECT_FALSE(tones_heard(s)) << "nor sound";
  }
}

TEST(watching, a_seek_ends_at_the_first_wait_that_reaches_its_target) {
  state s;
  // A pace other than normal, to show later that the seek leaves it alone.
  s.pace = faster(normal_speed);
  position at;
  apply(s, action::next_round, at);  // round 1
  ASSERT_TRUE(s.seeking);
  ASSERT_FALSE(s.rewind);
  // Time passing does not end this seek, nor does a match beginning: the target is a round, so
  // only the round count reaching 1 does.
  at.game_ms = 3000;
  wait_begins(s, at);
  EXPECT_TRUE(s.seeking) << "no round yet";
  at.matches = 1;
  wait_begins(s, at);
  EXPECT_TRUE(s.seeking) << "a match, but no round yet";
  at.rounds = 1;
  wait_begins(s, at);
  EXPECT_FALSE(s.seeking);
  // 1000 ms at 2x is 500000 microseconds, so the zero wait of the seek is gone too.
  EXPECT_EQ(wait_us(s, 1000), 500000u) << "the speed chosen before stands";
  EXPECT_FALSE(tones_heard(s));
  // One step down from 2x is 1x, the one speed at which tones are heard.
  apply(s, action::slower, at);
  EXPECT_TRUE(tones_heard(s));
  apply(s, action::quit, at);
  EXPECT_TRUE(s.quit);
}

TEST(watching, the_title_says_match_round_game_time_and_speed) {
  position at;
  EXPECT_EQ(position_text(at, normal_speed), "before the first match, 0:00, 1x");
  at.matches = 2;
  at.rounds = 9;
  at.match_rounds = 3;
  at.in_match = true;
  // One millisecond short of 66 seconds: the seconds are cut, not rounded, and padded to two
  // digits, so 1:05.
  at.game_ms = 65999;
  EXPECT_EQ(position_text(at, faster(normal_speed)), "match 2, round 3, 1:05, 2x");
  // Once the match is over the round is left out of the text, though match_rounds still holds 3.
  at.in_match = false;
  at.game_ms = 600000;
  EXPECT_EQ(position_text(at, fastest), "match 2, over, 10:00, fastest");
}

}  // namespace
