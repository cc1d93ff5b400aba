// SPDX-License-Identifier: GPL-2.0-or-later
// Key storms: random bytes, extended keys with any second byte among them, far more of
// them and far faster than the 15-key buffer holds, fed to the menu, the question, play
// in every control mode with its end screens, and the whole game. Nothing may crash or
// stick, every setting stays in its range, and Escape still leaves afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "menu/menu_screen.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "pc/keyboard.h"
#include "reliability/reliability_support.h"
#include "rules/discard_waiting_keys.h"
#include "shell/flow.h"
#include "support/headless_fixture.h"

namespace {

using reliability::test_rng;

constexpr int escape_key = 27;

long keys_stormed = 0;  // over every storm of this file, for the report

// `count` keys from `from_ms` on, in bursts: many keys of a burst arrive in the same
// millisecond, so the buffer overflows and drops them as a real one does. One key in
// sixteen is a 0 followed by any byte; a burst is `burst` keys long on average. With `spare_answer` no "a" or "A" is typed, so a
// storm never says yes to the question. Returns the time of the last key.
std::uint64_t storm(test_rng& rng, std::uint64_t from_ms, int count, bool spare_answer = false, int burst = 8) {
  std::uint64_t t = from_ms;
  for (int i = 0; i < count; ++i) {
    if (rng.one_in(burst)) t += static_cast<std::uint64_t>(rng.below(400));  // a pause between bursts
    if (rng.one_in(16)) {
      pc::headless::extended_key_at(t, rng.below(256));
    } else {
      int b = 1 + rng.below(255);
      if (spare_answer && (b == 'a' || b == 'A')) b = 'n';
      pc::headless::key_at(t, b);
    }
  }
  keys_stormed += count;
  return t;
}

void expect_settings_in_range(const sk::game_settings& s) {
  EXPECT_TRUE(s.sound_on == 0 || s.sound_on == 1) << s.sound_on;
  EXPECT_TRUE(s.arena_size >= 1 && s.arena_size <= 3) << s.arena_size;
  EXPECT_TRUE(s.obstacle_level >= 1 && s.obstacle_level <= 4) << s.obstacle_level;
  EXPECT_TRUE(s.speed_level >= 1 && s.speed_level <= 5) << s.speed_level;
  EXPECT_TRUE(s.slow_points_on == 0 || s.slow_points_on == 1) << s.slow_points_on;
  EXPECT_TRUE(s.control_mode >= 1 && s.control_mode <= 4) << s.control_mode;
  EXPECT_EQ(s.tick_delay, sk::tick_delay_for(s.speed_level));
}

// The flow's menu entry.
void enter_menu(sk::match_state& match) {
  sk::discard_waiting_keys();
  match.green_score = 0;
  match.blue_score = 0;
  match.last_key = 0;
}

class key_storm : public support::headless_test {
 protected:
  void SetUp() override {
    support::headless_test::SetUp();
    // A wait that never ends would run the virtual clock on without end: stop at 10 hours.
    pc::headless::on_delay([](std::uint16_t) {
      if (pc::headless::now_ms() > 10ull * 3600 * 1000) throw pc::headless::program_end{99, false, false};
    });
  }
  void TearDown() override { pc::headless::on_delay(nullptr); }
};

TEST_F(key_storm, menu_and_question_keep_every_setting_in_range_and_escape_still_asks) {
  test_rng rng(11);
  sk::game_settings s{};
  sk::set_default_settings(s);
  sk::match_state match{};
  const std::uint64_t end = storm(rng, 0, 30000, false, 2);

  long menus = 0, questions = 0, yes = 0;
  const pc::headless::program_end how = support::run_to_end([&] {
    for (;;) {
      enter_menu(match);
      const sk::menu_outcome o = sk::run_menu(s, match);
      ++menus;
      expect_settings_in_range(s);
      if (o == sk::menu_outcome::leave_asked) {
        EXPECT_EQ(match.last_key, escape_key);
        ++questions;
        if (sk::ask_to_leave()) ++yes;
      } else {
        EXPECT_EQ(match.last_key, 32);
      }
      if (::testing::Test::HasFailure()) return;
    }
  });
  EXPECT_TRUE(how.keys_ran_out) << "ended with code " << how.code;
  EXPECT_GE(pc::headless::now_ms(), end);
  EXPECT_GT(questions, 0);
  std::printf("menu storm: %ld menus, %ld questions, %ld answered yes\n", menus, questions, yes);

  // After the storm, Escape leaves the menu and "a" answers the question.
  const std::uint64_t later = pc::headless::now_ms() + 1000;
  pc::headless::key_at(later, escape_key);
  pc::headless::key_at(later + 1, 'a');
  enter_menu(match);
  EXPECT_EQ(sk::run_menu(s, match), sk::menu_outcome::leave_asked);
  EXPECT_TRUE(sk::ask_to_leave());
}

// Play under a storm in one control mode, rounds and matches as the flow runs them, with
// the crash messages and winner's screens in between; then an Escape leaves a fresh match.
void storm_play(std::int16_t mode, std::int16_t arena_size, std::uint64_t seed) {
  test_rng rng(seed);
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.control_mode = mode;
  s.arena_size = arena_size;
  s.obstacle_level = 4;
  s.speed_level = 5;
  s.tick_delay = sk::tick_delay_for(s.speed_level);
  sk::match_state match{};
  const std::uint64_t end = storm(rng, pc::headless::now_ms(), 20000);

  long rounds = 0, crashes = 0, won = 0, escaped = 0;
  while (pc::headless::now_ms() <= end) {
    enter_menu(match);
    for (;;) {
      pc::cleardevice();
      sk::setup_round(match, s);
      const sk::tick_result r = sk::play_round(s, match);
      pc::headless::clear_speaker_log();
      ++rounds;
      ASSERT_TRUE(match.green_score >= 0 && match.green_score <= 5 && match.blue_score >= 0 && match.blue_score <= 5)
          << match.green_score << ":" << match.blue_score;
      if (r == sk::tick_crash) {
        ++crashes;
        continue;
      }
      if (r == sk::tick_won) {
        ++won;
        // The flow's wait for any key on the winner's screen; the storm may be over.
        if (pc::headless::keys_waiting() > 0 || pc::headless::now_ms() < end) pc::getch();
      } else {
        ASSERT_EQ(r, sk::tick_escape);
        ++escaped;
      }
      break;
    }
  }
  std::printf("play storm, mode %d arena %d: %ld rounds, %ld crashes, %ld won, %ld left by Escape\n", mode,
              arena_size, rounds, crashes, won, escaped);
  EXPECT_GT(rounds, 10);

  // The storm is over: an Escape leaves the next match after its first tick.
  enter_menu(match);
  pc::cleardevice();
  sk::setup_round(match, s);
  pc::headless::key_at(pc::headless::now_ms(), escape_key);
  const std::uint64_t before = pc::headless::now_ms();
  EXPECT_EQ(sk::play_round(s, match), sk::tick_escape);
  EXPECT_EQ(pc::headless::now_ms() - before, static_cast<std::uint64_t>(s.tick_delay)) << "more than one tick";
}

class play_storm : public key_storm, public ::testing::WithParamInterface<int> {};

TEST_P(play_storm, rounds_end_and_escape_still_leaves) {
  const auto mode = static_cast<std::int16_t>(GetParam());
  for (std::int16_t arena = 1; arena <= 3; ++arena) {
    SCOPED_TRACE(::testing::Message() << "arena " << arena);
    storm_play(mode, arena, static_cast<std::uint64_t>(100 * mode + arena));
    if (HasFatalFailure()) return;
  }
}

std::string mode_name(const ::testing::TestParamInfo<int>& param) {
  static const char* const names[] = {"", "both_human", "green_computer", "blue_computer", "demonstration"};
  return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(control_modes, play_storm, ::testing::Values(1, 2, 3, 4), mode_name);

// The whole program under a storm that never says yes; then Escape and "a", typed again
// every few seconds until one pair finds the menu, end it through the way out.
TEST(key_storm_game, whole_game_then_escape_and_a_ends_with_code_0) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    pc::headless::machine m = support::vga();
    m.clock_seconds = static_cast<long>(seed * 1000);
    pc::headless::reset(m);
    test_rng rng(seed);
    const std::uint64_t end = storm(rng, 0, 20000, true);
    for (std::uint64_t t = end + 100; t < end + 100 + 30 * 3000; t += 3000) {
      pc::headless::key_at(t, escape_key);
      pc::headless::key_at(t + 1, 'a');
    }
    pc::headless::on_delay([](std::uint16_t) {
      if (pc::headless::now_ms() > 10ull * 3600 * 1000) throw pc::headless::program_end{99, false, false};
    });
    int code = -3;
    try {
      code = sk::run_game();
    } catch (const pc::headless::program_end& e) {
      ADD_FAILURE() << "the game ended with " << e.code << (e.keys_ran_out ? ", waiting for a key" : "")
                    << " at " << pc::headless::now_ms() << " ms";
    }
    pc::headless::on_delay(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_GT(pc::headless::now_ms(), end);
    EXPECT_NE(support::text_row(4).find("STEZKOVKA+ v. 2.0"), std::string::npos) << "no farewell screen";
  }
}

// Ctrl-Break in the middle of a storm still ends the program at once with its message.
TEST(key_storm_game, ctrl_break_in_a_storm_ends_with_code_0_and_the_message) {
  pc::headless::reset(support::vga());
  test_rng rng(77);
  const std::uint64_t end = storm(rng, 0, 20000, true);
  pc::headless::break_at(end / 2);
  const pc::headless::program_end how = support::run_to_end([] { sk::run_game(); });
  EXPECT_TRUE(how.by_break);
  EXPECT_EQ(how.code, 0);
  EXPECT_NE(pc::headless::stdout_text().find("Control-Break stisknut.  Program je prerusen...\n"), std::string::npos);
  EXPECT_LT(pc::headless::now_ms(), end);
}

// Printed last, for the report: how many keys the storms of this run typed.
class storm_count : public ::testing::Environment {
 public:
  void TearDown() override {
    if (keys_stormed > 0) std::printf("key storms: %ld keys typed\n", keys_stormed);
  }
};
const auto* const storm_count_env = ::testing::AddGlobalTestEnvironment(new storm_count);

}  // namespace
