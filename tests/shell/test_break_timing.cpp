// SPDX-License-Identifier: GPL-2.0-or-later
// When Ctrl-Break takes effect: at the next keyboard poll, so whatever beep, sweep or
// pause is under way finishes first (docs/not-bugs.md, "Ctrl-Break leaves at once").
#include <gtest/gtest.h>

#include <string>

#include "pc/screen_memory.h"
#include "hosts/headless/headless.h"
#include "shell/flow.h"
#include "support/headless_fixture.h"

namespace {

namespace hl = pc::headless;

const std::string message = "Control-Break stisknut.  Program je prerusen...";

// The menu waits from 1300 ms on (500 ms loading, 800 ms title).
constexpr std::uint64_t escape_at = 2000;
constexpr std::uint64_t menu_beep_ms = 20;

int tones_from(std::uint64_t from_ms) {
  int n = 0;
  for (const hl::speaker_event& e : hl::speaker_log())
    if (e.at_ms >= from_ms && e.on) ++n;
  return n;
}

void expect_the_message_last(const hl::program_end& end) {
  EXPECT_TRUE(end.by_break);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(support::text_row(1).substr(0, message.size()), message);
}

TEST(BreakTiming, AtTheQuestionTheRisingSweepComesFirst) {
  hl::reset();
  hl::key_at(escape_at, 27);
  const std::uint64_t break_at = escape_at + 100;  // the question waits for its key
  hl::break_at(break_at);
  const auto end = support::run_to_end([] { sk::run_game(); });
  expect_the_message_last(end);
  // The break's key answers the question "no": 30 steps of 10 ms, then the poll ends it.
  EXPECT_EQ(hl::now_ms(), break_at + 300);
  EXPECT_EQ(tones_from(break_at), 30);
}

TEST(BreakTiming, DuringTheClosingSweepTheFarewellStandsItsPauseFirst) {
  hl::reset();
  hl::key_at(escape_at, 27);
  const std::uint64_t leave_at = escape_at + 100;
  hl::key_at(leave_at, 'a');
  hl::break_at(leave_at + 200);
  std::string band_during_pause;
  hl::on_delay([&](std::uint16_t ms) {
    if (ms == 999) band_during_pause = support::text_row(1).substr(0, 3);
  });
  const auto end = support::run_to_end([] { sk::run_game(); });
  hl::on_delay(nullptr);
  expect_the_message_last(end);
  // 825 ms of sweep, the farewell screen for 999 ms, then the message over it.
  EXPECT_EQ(hl::now_ms(), leave_at + 825 + 999);
  EXPECT_EQ(band_during_pause, "\xb0\xb1\xb2") << "the farewell screen stood during the pause";
  EXPECT_EQ(tones_from(leave_at), 2 * 55) << "the whole sweep played";
}

TEST(BreakTiming, InTheMenuItsBeepComesFirst) {
  hl::reset();
  hl::break_at(escape_at);
  const auto end = support::run_to_end([] { sk::run_game(); });
  expect_the_message_last(end);
  EXPECT_EQ(hl::now_ms(), escape_at + menu_beep_ms);
  EXPECT_EQ(tones_from(escape_at), 1) << "the 400 Hz beep";
}

}  // namespace
