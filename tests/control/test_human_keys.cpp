// SPDX-License-Identifier: GPL-2.0-or-later
// The steering keys: absolute headings at right angles, codes compared by code alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "control/human_keys.h"
#include "rules/match_state.h"
#include "rules/game_settings.h"
#include "support/headless_fixture.h"

namespace {

namespace hl = pc::headless;

struct key_case {
  int code;
  int after_up, after_right, after_down, after_left;  // new heading from each heading
};

// Written out from the key table; 0 in a column means "unchanged".
const key_case blue_cases[] = {
    {72, 0, 1, 0, 1},  // up arrow, and capital H
    {80, 0, 3, 0, 3},  // down arrow, and P
    {75, 4, 0, 4, 0},  // left arrow, and K
    {77, 2, 0, 2, 0},  // right arrow, and M
    {104, 0, 0, 0, 0}, {81, 0, 0, 0, 0}, {27, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
};

const key_case green_cases[] = {
    {81, 0, 1, 0, 1}, {113, 0, 1, 0, 1},   // Q q, and Page Down's 81
    {65, 0, 3, 0, 3}, {97, 0, 3, 0, 3},    // A a, and F7's 65
    {88, 4, 0, 4, 0}, {120, 4, 0, 4, 0},   // X x
    {67, 2, 0, 2, 0}, {99, 2, 0, 2, 0},    // C c, and F9's 67
    {72, 0, 0, 0, 0}, {80, 0, 0, 0, 0}, {75, 0, 0, 0, 0}, {77, 0, 0, 0, 0}, {27, 0, 0, 0, 0},
};

void check_table(const key_case* begin, const key_case* end,
                 void (*apply)(sk::player_state&, std::int16_t)) {
  for (const key_case* c = begin; c != end; ++c) {
    const int expected[] = {c->after_up, c->after_right, c->after_down, c->after_left};
    for (int heading = 1; heading <= 4; ++heading) {
      sk::player_state p{};
      p.heading = static_cast<std::int16_t>(heading);
      apply(p, static_cast<std::int16_t>(c->code));
      const int want = expected[heading - 1] == 0 ? heading : expected[heading - 1];
      EXPECT_EQ(p.heading, want) << "code " << c->code << " from heading " << heading;
    }
  }
}

TEST(HumanKeys, BlueTable) { check_table(std::begin(blue_cases), std::end(blue_cases), sk::apply_blue_key); }

TEST(HumanKeys, GreenTable) {
  check_table(std::begin(green_cases), std::end(green_cases), sk::apply_green_key);
}

class SteeringKeys : public support::headless_test {
 protected:
  sk::match_state m{};
  sk::game_settings s{};
  void SetUp() override {
    support::headless_test::SetUp();
    m.green.heading = 2;
    m.blue.heading = 4;
  }
};

TEST_F(SteeringKeys, ReadTakesAnExtendedKeyWholeAndNothingWhenNoneWaits) {
  m.last_key = 55;
  EXPECT_FALSE(sk::read_steering_key(m));
  EXPECT_EQ(m.last_key, 55);
  hl::extended_key_at(0, 81);
  hl::key_at(0, 'x');
  EXPECT_TRUE(sk::read_steering_key(m));
  EXPECT_EQ(m.last_key, 81);
  EXPECT_EQ(hl::keys_waiting(), 1);
  EXPECT_TRUE(sk::read_steering_key(m));
  EXPECT_EQ(m.last_key, 'x');
}

struct mode_case {
  std::int16_t mode;
  bool extended;
  int code;
  int green_heading, blue_heading;  // after one steer_by_keys from green 2, blue 4
};

TEST_F(SteeringKeys, WhoTurnsByMode) {
  const mode_case cases[] = {
      {1, true, 72, 2, 1},   {1, false, 'H', 2, 1}, {1, false, 'h', 2, 4},
      {1, true, 81, 1, 4},   {1, false, 'a', 3, 4}, {2, false, 'H', 2, 1},
      {2, false, 'q', 2, 4}, {2, true, 80, 2, 3},   {3, true, 72, 2, 4},
      {3, true, 81, 1, 4},   {3, false, 'A', 3, 4}, {1, false, 27, 2, 4},
  };
  for (const mode_case& c : cases) {
    support::start_machine();
    m.green.heading = 2;
    m.blue.heading = 4;
    s.control_mode = c.mode;
    if (c.extended) hl::extended_key_at(0, c.code);
    else hl::key_at(0, c.code);
    sk::steer_by_keys(m, s);
    EXPECT_EQ(m.green.heading, c.green_heading) << "mode " << c.mode << " code " << c.code;
    EXPECT_EQ(m.blue.heading, c.blue_heading) << "mode " << c.mode << " code " << c.code;
    EXPECT_EQ(m.last_key, c.code);
  }
}

TEST_F(SteeringKeys, ACodeLeftInLastKeyIsNotAppliedAgain) {
  s.control_mode = 1;
  m.last_key = 72;
  sk::steer_by_keys(m, s);
  EXPECT_EQ(m.blue.heading, 4);
}

}  // namespace
