// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/breaks.h"
#include "pc/keyboard.h"
#include "pc/process.h"
#include "pc/timing.h"
#include "support/headless_fixture.h"

namespace {

using pc::headless::program_end;

// Shared by both handlers below and zeroed in SetUp, so each test counts from 0.
int handler_calls = 0;
// Returning 0 ends the program, which the test sees as by_break with code 0.
int stop_handler() {
  ++handler_calls;
  return 0;
}
// A nonzero result lets the interrupted kbhit return to its caller.
int carry_on_handler() {
  ++handler_calls;
  return 1;
}

class keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::headless::reset();
    handler_calls = 0;
  }
};

TEST_F(keyboard, extended_key_gives_zero_then_its_scan_code) {
  for (int scan : {72, 75, 77, 80}) {
    // Each scan code starts with the clock back at 0 and no keys left from the pass before.
    pc::headless::reset();
    pc::headless::extended_key_at(0, scan);
    pc::headless::key_at(0, 'q');
    EXPECT_TRUE(pc::kbhit());
    // Two keys but three bytes: the extended key counts once, and goes on counting until its
    // second byte has been read.
    EXPECT_EQ(pc::headless::keys_waiting(), 2);
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_EQ(pc::headless::keys_waiting(), 2);  // the scan code and 'q'
    EXPECT_TRUE(pc::kbhit());
    EXPECT_EQ(pc::getch(), scan);
    EXPECT_EQ(pc::getch(), 'q');
    EXPECT_FALSE(pc::kbhit());
  }
}

TEST_F(keyboard, buffer_holds_fifteen_keys_and_drops_the_rest) {
  pc::headless::text_at(0, "abcdefghijklmnop");  // 16 keys at once
  pc::headless::key_at(20, 'z');                 // arrives after two were read
  EXPECT_TRUE(pc::kbhit());
  EXPECT_EQ(pc::headless::keys_waiting(), 15);
  std::string got;
  got += static_cast<char>(pc::getch());
  got += static_cast<char>(pc::getch());
  // The two reads left 13 keys, so 'z' finds room when the clock reaches 20. The 16th key, 'p',
  // was dropped at time 0 and never turns up, hence "abc...no" followed by 'z'.
  pc::delay(20);
  while (pc::kbhit()) got += static_cast<char>(pc::getch());
  EXPECT_EQ(got, "abcdefghijklmnoz");
  // With nothing left to arrive, getch could never return; the headless run ends the program
  // instead, with keys_ran_out set and code -1.
  const program_end end = support::run_to_end([] { pc::getch(); });
  EXPECT_TRUE(end.keys_ran_out);
  EXPECT_EQ(end.code, -1);
}

TEST_F(keyboard, keys_arrive_at_their_time) {
  pc::headless::key_at(100, 'x');
  EXPECT_FALSE(pc::kbhit());
  // Stops one millisecond short, then steps onto 100 exactly: a key is there from its own time on,
  // not after it.
  pc::delay(99);
  EXPECT_FALSE(pc::kbhit());
  EXPECT_EQ(pc::headless::keys_waiting(), 0);
  pc::delay(1);
  EXPECT_TRUE(pc::kbhit());
  EXPECT_EQ(pc::headless::keys_waiting(), 1);
}

TEST_F(keyboard, getch_waits_until_the_next_key_is_pressed) {
  pc::headless::key_at(250, 'q');
  pc::headless::text_at(400, "ab");
  EXPECT_EQ(pc::getch(), 'q');
  // The wait itself moved the clock from 0 to the key's time; no delay was called.
  EXPECT_EQ(pc::headless::now_ms(), 250u);
  EXPECT_EQ(pc::getch(), 'a');
  EXPECT_EQ(pc::headless::now_ms(), 400u);
  EXPECT_EQ(pc::headless::keys_waiting(), 1);
  EXPECT_EQ(pc::getch(), 'b');
  // 'b' had arrived together with 'a', so reading it takes no time.
  EXPECT_EQ(pc::headless::now_ms(), 400u);
}

TEST_F(keyboard, ctrl_break_runs_the_handler_at_kbhit) {
  pc::ctrlbrk(stop_handler);
  pc::headless::break_at(100);
  pc::delay(150);  // a wait does not poll the keyboard
  EXPECT_EQ(handler_calls, 0);
  // The break was due at 100 and the clock stands at 150, so this first poll finds it. It runs
  // inside run_to_end because the handler's 0 ends the program.
  const program_end end = support::run_to_end([] { pc::kbhit(); });
  EXPECT_EQ(handler_calls, 1);
  EXPECT_TRUE(end.by_break);
  EXPECT_EQ(end.code, 0);
  EXPECT_FALSE(end.keys_ran_out);
}

TEST_F(keyboard, ctrl_break_wakes_getch_without_the_handler_and_is_delivered_once) {
  pc::ctrlbrk(carry_on_handler);
  pc::headless::break_at(50);
  pc::headless::key_at(100, 'z');
  // The break at 50 comes before the key at 100, so it is what ends the wait.
  EXPECT_EQ(pc::getch(), 3);  // Ctrl+C's byte
  EXPECT_EQ(pc::headless::now_ms(), 50u);
  EXPECT_EQ(handler_calls, 0);
  // This poll runs the handler that getch left pending, and is still false because 'z' is not due
  // until 100.
  EXPECT_FALSE(pc::kbhit());
  EXPECT_EQ(handler_calls, 1);  // nonzero: the game goes on
  pc::delay(50);
  EXPECT_TRUE(pc::kbhit());
  // Still 1 after another poll: the break was used up by the first one.
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(pc::getch(), 'z');
}

TEST_F(keyboard, delay_shows_each_pause_before_the_clock_moves) {
  std::vector<std::pair<int, std::uint64_t>> seen;
  pc::headless::on_delay([&](std::uint16_t ms) { seen.emplace_back(ms, pc::headless::now_ms()); });
  pc::delay(30);
  pc::delay(0);
  pc::delay(65535);
  using v = std::vector<std::pair<int, std::uint64_t>>;
  // The second number of each pair is the time before that pause: 0, then 30, and 30 again since
  // delay(0) is reported but adds nothing.
  EXPECT_EQ(seen, (v{{30, 0}, {0, 30}, {65535, 30}}));
  // 30 + 65535, more than 16 bits hold, so the clock must be wider than a delay's argument.
  EXPECT_EQ(pc::headless::now_ms(), 65565u);
}

TEST_F(keyboard, exit_ends_the_program_with_its_code) {
  const program_end end = support::run_to_end([] { pc::exit(1); });
  EXPECT_EQ(end.code, 1);
  EXPECT_FALSE(end.by_break);
  EXPECT_FALSE(end.keys_ran_out);
}

}  // namespace
