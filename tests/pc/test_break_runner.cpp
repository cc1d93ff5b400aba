// SPDX-License-Identifier: GPL-2.0-or-later
// The Ctrl-Break runner every host's kbhit goes through: the handler's answer decides,
// a break during the handler waits, and a handler that leaves by an exception (the
// headless host's way to end a test) leaves the runner ready for the next one.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/break_runner.h"

namespace {

using pc::detail::break_outcome;
using pc::detail::run_break_handler;
using pc::detail::set_break_handler;

int calls = 0;
int answer_zero() { return ++calls, 0; }
int answer_one() { return ++calls, 1; }
int nested_outcome = -1;
bool nested_pending = true;
int runs_again() {
  ++calls;
  nested_outcome = static_cast<int>(run_break_handler(nested_pending));
  return 1;
}
int throws() {
  ++calls;
  throw std::runtime_error("the test ends here");
}

class BreakRunner : public ::testing::Test {
 protected:
  void SetUp() override { calls = 0; }
  void TearDown() override { set_break_handler(nullptr); }
};

TEST_F(BreakRunner, TheHandlersAnswerDecides) {
  struct { pc::break_handler handler; break_outcome outcome; int calls; } cases[] = {
      {nullptr, break_outcome::end, 0},
      {answer_zero, break_outcome::end, 1},
      {answer_one, break_outcome::go_on, 1},
  };
  for (const auto& c : cases) {
    calls = 0;
    set_break_handler(c.handler);
    bool pending = true;
    EXPECT_EQ(run_break_handler(pending), c.outcome);
    EXPECT_FALSE(pending) << "the break is taken";
    EXPECT_EQ(calls, c.calls);
  }
}

TEST_F(BreakRunner, ABreakDuringTheHandlerWaits) {
  set_break_handler(runs_again);
  bool pending = true;
  EXPECT_EQ(run_break_handler(pending), break_outcome::go_on);
  EXPECT_EQ(calls, 1) << "the handler did not run inside itself";
  EXPECT_EQ(nested_outcome, static_cast<int>(break_outcome::busy));
  EXPECT_TRUE(nested_pending) << "the inner break stays for the next kbhit";
}

TEST_F(BreakRunner, AHandlerLeftByAnExceptionLeavesTheRunnerReady) {
  set_break_handler(throws);
  bool pending = true;
  EXPECT_THROW(run_break_handler(pending), std::runtime_error);
  set_break_handler(answer_one);
  pending = true;
  EXPECT_EQ(run_break_handler(pending), break_outcome::go_on);
  EXPECT_EQ(calls, 2);
}

}  // namespace
