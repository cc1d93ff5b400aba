// SPDX-License-Identifier: GPL-2.0-or-later
// The computer's rules, on records alone: each case sets the probes a step would have
// read and looks at the heading, the phase flags, the count and the shared look distance.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "control/computer_steering.h"
#include "rules/heading.h"
#include "hosts/headless/headless.h"
#include "pc/random.h"

namespace {

using sk::player_id;
using sk::player_state;

// Headings run clockwise, so a right turn adds 1 and a left turn takes 1 away, wrapping between 4
// and 1.
constexpr std::int16_t up = 1, right = 2, down = 3, left = 4;

// A computer player as a round starts it, moving right.
player_state fresh_player() {
  // The braces zero the rest, so the probes read 0, which does not block, and both counters start
  // from 0. With far_watch and near_watch both 1 the player is in the far phase, with far_watch 0
  // in the near phase, and with both 0 in the close phase.
  player_state p{};
  p.heading = right;
  p.far_watch = 1;
  p.near_watch = 1;
  p.opening_turn_pending = 1;
  return p;
}

sk::match_state fresh_match() {
  sk::match_state m{};
  m.green = fresh_player();
  m.blue = fresh_player();
  m.blue.heading = left;
  m.look_distance = 25;
  return m;
}

// control_mode decides whom the computer steers: green in 2, blue in 3, both in 4.
sk::game_settings mode(std::int16_t control_mode) {
  sk::game_settings s{};
  s.arena_size = 3;
  s.obstacle_level = 1;
  s.speed_level = 3;
  s.control_mode = control_mode;
  return s;
}

std::int16_t after_left(std::int16_t h) { return h == 1 ? 4 : static_cast<std::int16_t>(h - 1); }
std::int16_t after_right(std::int16_t h) { return h == 4 ? 1 : static_cast<std::int16_t>(h + 1); }

enum turn { turn_l, turn_r };

struct evasion_row {
  std::int16_t evasion;       // E after its increase, as the tables count it
  std::int16_t look;          // look_distance afterwards
  turn way;
  std::int16_t count_after;   // evasion_count left behind
  std::int16_t far_after;     // far_watch left behind
};

// Eight evasions from the round start, one per stepping tick.
const std::vector<evasion_row> far_rows = {
    {1, 25, turn_l, 1, 1}, {2, 25, turn_l, 2, 1}, {3, 25, turn_l, 3, 1},
    {4, 20, turn_r, 4, 1}, {5, 20, turn_r, 5, 1}, {6, 20, turn_r, 6, 1},
    {7, 20, turn_r, 7, 1}, {8, 4, turn_r, 0, 0},
};

// The rows build on each other, as one player runs through them all. From heading 2 it turns left
// to 1, 4, 3 and then right to 4, 1, 2, 3, 4. The eighth evasion ends the phase: the count returns
// to 0, far_watch drops and the look distance goes from 20 to 4.
TEST(ComputerWatchRule, FarEvasionsOneToEight) {
  sk::match_state m = fresh_match();
  player_state& p = m.green;
  for (const evasion_row& row : far_rows) {
    SCOPED_TRACE(row.evasion);
    const std::int16_t before = p.heading;
    p.look_probe = 15;
    sk::apply_watch_rule(p, m);
    EXPECT_EQ(p.heading, row.way == turn_l ? after_left(before) : after_right(before));
    EXPECT_EQ(m.look_distance, row.look);
    EXPECT_EQ(p.evasion_count, row.count_after);
    EXPECT_EQ(p.far_watch, row.far_after);
    EXPECT_EQ(p.near_watch, 1);
  }
}

std::vector<evasion_row> near_rows() {
  std::vector<evasion_row> rows;
  // Evasions 1 to 9 go left with look distance 4, and 10 to 21 go right with 2. The 21st resets
  // the count but leaves near_watch set, so this phase repeats where the far phase ends.
  for (std::int16_t e = 1; e <= 21; ++e) {
    rows.push_back({e, static_cast<std::int16_t>(e < 10 ? 4 : 2), e < 10 ? turn_l : turn_r,
                    static_cast<std::int16_t>(e == 21 ? 0 : e), 0});
  }
  // After the 21st the count starts again: the next evasion is a first one.
  rows.push_back({1, 4, turn_l, 1, 0});
  return rows;
}

TEST(ComputerWatchRule, NearEvasionsOneToTwentyOneThenAgain) {
  sk::match_state m = fresh_match();
  player_state& p = m.green;
  // Puts the player in the near phase. The look distance then starts at 20, a value not in the
  // table, so the 4 of the first row must have been written by the rule.
  p.far_watch = 0;
  m.look_distance = 20;
  for (const evasion_row& row : near_rows()) {
    SCOPED_TRACE(row.evasion);
    const std::int16_t before = p.heading;
    p.look_probe = 3;
    sk::apply_watch_rule(p, m);
    EXPECT_EQ(p.heading, row.way == turn_l ? after_left(before) : after_right(before));
    EXPECT_EQ(m.look_distance, row.look);
    EXPECT_EQ(p.evasion_count, row.count_after);
    EXPECT_EQ(p.near_watch, 1);
  }
}

TEST(ComputerWatchRule, OnlyBlockingColoursCountAndTheClosePhaseIgnoresThem) {
  struct row { std::int16_t colour; bool evades; };
  const row rows[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}, {14, false}, {15, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.colour);
    sk::match_state m = fresh_match();
    m.green.look_probe = r.colour;
    sk::apply_watch_rule(m.green, m);
    // A first far evasion turns left, from right to up, and leaves the look distance at 25, which
    // the last check below relies on.
    EXPECT_EQ(m.green.heading, r.evades ? up : right);
    EXPECT_EQ(m.green.evasion_count, r.evades ? 1 : 0);

    // In the close phase the same colour is still in look_probe, yet nothing may change. The
    // heading is put back because the first half may have turned it.
    m.green.far_watch = 0;
    m.green.near_watch = 0;
    m.green.heading = right;
    sk::apply_watch_rule(m.green, m);
    EXPECT_EQ(m.green.heading, right);
    EXPECT_EQ(m.look_distance, 25);
  }
}

// next_probe alone decides whether the rule fires, and left_probe picks the side: 15 ahead with 14
// beside turns left, as 14 does not block, while 15 beside turns right. Firing clears both watch
// flags, which starts the close phase.
TEST(ComputerNextStepRule, TurnsLeftUnlessTheLeftIsBlockedToo) {
  struct row { std::int16_t next, beside, heading_after; bool fires; };
  const row rows[] = {
      {15, 0, up, true},    {15, 14, up, true},   {2, 0, up, true},
      {15, 15, down, true}, {3, 2, down, true},   {15, 3, down, true},
      {0, 15, right, false}, {14, 15, right, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.next << "/" << r.beside);
    player_state p = fresh_player();
    // A count other than 0 shows that the rule neither adds to it nor resets it.
    p.evasion_count = 5;
    p.next_probe = r.next;
    p.left_probe = r.beside;
    sk::apply_next_step_rule(p);
    EXPECT_EQ(p.heading, r.heading_after);
    EXPECT_EQ(p.far_watch, r.fires ? 0 : 1);
    EXPECT_EQ(p.near_watch, r.fires ? 0 : 1);
    EXPECT_EQ(p.evasion_count, 5);
  }
}

// The probes and opening_ticks are all 0, so the watch, next-step and opening rules have no cause
// to turn anyone.
TEST(ComputerSteering, FirstTickWithBlankProbesTurnsNobody) {
  pc::headless::reset();
  sk::match_state m = fresh_match();
  const sk::match_state before = m;
  sk::steer_by_computer(player_id::green, m, mode(4));
  sk::steer_by_computer(player_id::blue, m, mode(4));
  EXPECT_EQ(m.green.heading, before.green.heading);
  EXPECT_EQ(m.blue.heading, before.blue.heading);
  EXPECT_EQ(m.look_distance, 25);
  EXPECT_EQ(m.green.far_watch, 1);
  EXPECT_EQ(m.blue.near_watch, 1);
}

// The watch rule has to run before the next-step rule. The latter clears both watch flags, so in
// the other order the watch rule would be off, the count would not rise and the player would turn
// once instead of twice.
TEST(ComputerSteering, WatchAndNextStepTurnsInOneTickAddUp) {
  struct row { std::int16_t count_before, beside, heading_after; };
  const row rows[] = {
      {0, 0, left},    // left, then left again: back the way it came
      {0, 15, right},  // left, then right: straight on
      {3, 0, right},   // fourth far evasion turns right, then left: straight on
      {3, 15, left},   // right, then right
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count_before << "/" << r.beside);
    pc::headless::reset();
    sk::match_state m = fresh_match();
    m.green.evasion_count = r.count_before;
    m.green.look_probe = 15;
    m.green.next_probe = 15;
    m.green.left_probe = r.beside;
    sk::steer_by_computer(player_id::green, m, mode(2));
    EXPECT_EQ(m.green.heading, r.heading_after);
    EXPECT_EQ(m.green.evasion_count, r.count_before + 1);
    EXPECT_EQ(m.green.far_watch, 0);
    EXPECT_EQ(m.green.near_watch, 0);
  }
}

TEST(ComputerSteering, SlowedPlayerDecidesOnlyInTheTicksItSteps) {
  for (std::int16_t phase = 0; phase <= 3; ++phase) {
    SCOPED_TRACE(phase);
    pc::headless::reset();
    sk::match_state m = fresh_match();
    m.green.slowed = 1;
    m.green.slow_phase = phase;
    // With the opening turn off, a change of heading can come from the probes alone.
    m.green.opening_turn_pending = 0;
    m.green.look_probe = 15;
    m.green.next_probe = 15;
    sk::steer_by_computer(player_id::green, m, mode(2));
    const bool steps = phase == 0;
    // Phase 0 is the one in which a slowed player steps. left_probe is 0, so both rules then turn
    // left: right to up, then up to left.
    EXPECT_EQ(m.green.heading, steps ? left : right);
    EXPECT_EQ(m.green.evasion_count, steps ? 1 : 0);
    EXPECT_EQ(m.green.far_watch, steps ? 0 : 1);
  }
}

TEST(ComputerSteering, OpeningTurnComesAlsoBetweenTheStepsOfASlowedPlayer) {
  pc::headless::reset();
  sk::match_state m = fresh_match();
  m.green.slowed = 1;
  m.green.slow_phase = 2;
  // 101 is past the threshold of 100, so the turn is due now, although phase 2 is one without a
  // step.
  m.green.opening_ticks = 101;
  sk::steer_by_computer(player_id::green, m, mode(2));
  EXPECT_EQ(m.green.opening_turn_pending, 0);
  EXPECT_EQ(m.green.opening_ticks, 0);
  // The side is drawn at random, so any change of heading will do.
  EXPECT_NE(m.green.heading, right);
}

TEST(ComputerSteering, SlowingPointsAreOpenRoad) {
  pc::headless::reset();
  sk::match_state m = fresh_match();
  m.green.opening_turn_pending = 0;
  m.green.look_probe = 14;
  m.green.next_probe = 14;
  m.green.left_probe = 14;
  for (int tick = 0; tick < 5; ++tick) sk::steer_by_computer(player_id::green, m, mode(2));
  EXPECT_EQ(m.green.heading, right);
  EXPECT_EQ(m.green.far_watch, 1);
  EXPECT_EQ(m.green.near_watch, 1);
  EXPECT_EQ(m.green.evasion_count, 0);
}

// The demonstration's players share look_distance and the one who steers last wins it.
TEST(ComputerSteering, DemoPlayersShareTheLookDistance) {
  struct row { bool green_far; bool blue_far; std::int16_t look_after; };
  const row rows[] = {
      {true, false, 4},   // green's fourth far evasion sets 20, blue's near evasion 4
      {false, true, 20},  // the other way round: blue's 20 is the last write
  };
  for (const row& r : rows) {
    pc::headless::reset();
    sk::match_state m = fresh_match();
    m.green.far_watch = r.green_far ? 1 : 0;
    m.blue.far_watch = r.blue_far ? 1 : 0;
    // A count of 3 makes the next far evasion the fourth, the one that sets 20. From a count of 0
    // a near evasion is a first one and sets 4.
    m.green.evasion_count = r.green_far ? 3 : 0;
    m.blue.evasion_count = r.blue_far ? 3 : 0;
    m.green.look_probe = 15;
    m.blue.look_probe = 15;
    sk::steer_by_computer(player_id::green, m, mode(4));
    sk::steer_by_computer(player_id::blue, m, mode(4));
    EXPECT_EQ(m.look_distance, r.look_after);
    // Each player counts its own evasions.
    EXPECT_EQ(m.green.evasion_count, r.green_far ? 4 : 1);
    EXPECT_EQ(m.blue.evasion_count, r.blue_far ? 4 : 1);
  }
  // A far-phase player then keeps looking 4 ahead until its own next far evasion.
  pc::headless::reset();
  sk::match_state m = fresh_match();
  // Stands for a 4 written by the other player. An open look_probe leaves it alone, and the fourth
  // far evasion then replaces it with 20.
  m.look_distance = 4;
  m.green.evasion_count = 3;
  m.green.look_probe = 0;
  sk::steer_by_computer(player_id::green, m, mode(4));
  EXPECT_EQ(m.look_distance, 4);
  m.green.look_probe = 15;
  sk::steer_by_computer(player_id::green, m, mode(4));
  EXPECT_EQ(m.look_distance, 20);
}

// rand() of the machine, for the expected direction of the opening turn.
int reference_random20(unsigned seed) {
  std::uint32_t state = seed;
  state = state * 22695477u + 1u;
  const int r = static_cast<int>((state >> 16) & 0x7fff);
  // Scales the draw to 0 .. 19. Draws from 16384 up give 10 or more (16384 * 20 / 32768 = 10), so
  // both sides are equally likely.
  return r * 20 / 32768;
}

// Steering for every tick, and step 7's count at the end of it, as the tick loop does.
TEST(ComputerOpeningRule, ComesInTick102OrTick112ForGreenInTheDemo) {
  struct row { std::int16_t control_mode; player_id who; int tick; };
  const row rows[] = {
      {2, player_id::green, 102},
      {3, player_id::blue, 102},
      {4, player_id::green, 112},
      {4, player_id::blue, 102},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.control_mode << (r.who == player_id::green ? " green" : " blue"));
    pc::headless::reset();
    sk::match_state m = fresh_match();
    const sk::game_settings s = mode(r.control_mode);
    const std::int16_t start = sk::player_of(m, r.who).heading;
    int turned_in = 0;
    // Steering runs before the count goes up, so in tick t the rule sees t - 1. It needs more than
    // 100, which is 101 in tick 102; green in the demo turns at 111, ten ticks later. If no turn
    // came, the loop would end at 200 with turned_in still 0.
    for (int tick = 1; tick <= 200 && turned_in == 0; ++tick) {
      if (sk::computer_steered(player_id::green, r.control_mode))
        sk::steer_by_computer(player_id::green, m, s);
      if (sk::computer_steered(player_id::blue, r.control_mode))
        sk::steer_by_computer(player_id::blue, m, s);
      if (sk::player_of(m, r.who).heading != start) turned_in = tick;
      for (player_state* p : {&m.green, &m.blue})
        if (p->opening_turn_pending == 1) p->opening_ticks = static_cast<std::int16_t>(p->opening_ticks + 1);
    }
    EXPECT_EQ(turned_in, r.tick);
    EXPECT_EQ(sk::player_of(m, r.who).opening_turn_pending, 0);
  }
}

TEST(ComputerOpeningRule, TurnsRightFromTenUpOfRandom20) {
  int rights = 0, lefts = 0;
  for (unsigned seed = 977; seed <= 40 * 977; seed += 977) {
    SCOPED_TRACE(seed);
    pc::srand(seed);
    player_state p = fresh_player();
    // From up, right is 2 and left wraps round to 4.
    p.heading = up;
    p.opening_ticks = 100;
    // At exactly 100 nothing happens, and no random number may be taken either: the reference uses
    // the first draw after srand, so a draw spent here would shift the side chosen below.
    sk::apply_opening_rule(p, 100);
    EXPECT_EQ(p.heading, up) << "not past the threshold yet";
    p.opening_ticks = 101;
    sk::apply_opening_rule(p, 100);
    const bool to_right = reference_random20(seed) >= 10;
    EXPECT_EQ(p.heading, to_right ? right : left);
    (to_right ? rights : lefts) += 1;
    // Once per round: the flag is gone, nothing more happens.
    p.opening_ticks = 500;
    sk::apply_opening_rule(p, 100);
    EXPECT_EQ(p.heading, to_right ? right : left);
  }
  // Had the seeds all led to one side, the other would have gone untested.
  EXPECT_GT(rights, 0);
  EXPECT_GT(lefts, 0);
}

}  // namespace
