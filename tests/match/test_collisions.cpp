// SPDX-License-Identifier: GPL-2.0-or-later
// Moves, crashes, pickups and the slow-down, on a black screen where only what the
// test draws is in the way. The order inside a tick decides every simultaneous case.
#include <gtest/gtest.h>

#include <cstdint>

#include "rules/match_state.h"
#include "rules/heading.h"
#include "match/movement.h"
#include "match/tick_loop.h"
#include "match_support.h"
#include "pc/graphics.h"
#include "support/headless_fixture.h"

namespace {

using namespace match_support;
namespace hl = pc::headless;

// Pins what a tick does to two players: how they move, which colours stop them, who scores and how
// the slow-down runs. Each test places green and blue by hand, draws pixels or queues keys, then
// drives play_round, run_tick or the single steps beneath them, and reads back positions, scores,
// pixels and the virtual clock. Green's crash or pickup is settled before blue's, and the tests of
// simultaneous events rest on that order. Pixels have to be drawn after open_round, because it
// clears the screen.
constexpr int row = 200;

class Collisions : public support::headless_test {
 protected:
  sk::game_settings s = quiet(2, 1);
  sk::match_state m{};
  void SetUp() override {
    support::headless_test::SetUp();
    // The base set-up goes first, since open_round already draws on the headless screen.
    open_round(m, s);
  }
  // The crash message of `colour` stands where both messages stand.
  static int message_pixels(int colour) {
    // 24 text cells of 8 pixels from x = 234, in the pixel rows 232 to 239.
    return support::count_colour(234, 232, 234 + 24 * 8, 239, colour);
  }
};

TEST_F(Collisions, EachBlockingColourEndsTheRoundAndScoresTheOther) {
  struct blocking_case {
    int colour;
    bool green_runs_in;
  };
  for (const blocking_case c : {blocking_case{2, true}, blocking_case{3, true}, blocking_case{15, true},
                                blocking_case{2, false}, blocking_case{3, false},
                                blocking_case{15, false}}) {
    // open_round leaves the scores alone, so without this the points of earlier cases would add
    // up.
    m = {};
    open_round(m, s);
    // Blue runs 50 rows below green, so the two cannot meet and the drawn pixel is the sole
    // obstacle.
    place(m.green, 100, row, 2);
    place(m.blue, 400, row + 50, 4);
    // The pixel lies one step ahead: green goes from 100 to 101, blue from 400 to 399. Colours 2
    // and 3 are tried on both players, so a player's own colour blocks as well as the opponent's.
    if (c.green_runs_in) pc::putpixel(101, row, c.colour);
    else pc::putpixel(399, row + 50, c.colour);
    EXPECT_EQ(sk::play_round(s, m), sk::tick_crash);
    EXPECT_EQ(m.blue_score, c.green_runs_in ? 1 : 0) << c.colour;
    EXPECT_EQ(m.green_score, c.green_runs_in ? 0 : 1) << c.colour;
    EXPECT_GT(message_pixels(c.green_runs_in ? 2 : 3), 0);
    EXPECT_EQ(message_pixels(c.green_runs_in ? 3 : 2), 0);
  }
}

TEST_F(Collisions, OtherColoursAreFreeRoad) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row, 4);
  pc::putpixel(101, row, 7);
  pc::putpixel(399, row, 1);
  EXPECT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(pc::getpixel(101, row), 2) << "the head covers what it ran over";
  EXPECT_EQ(pc::getpixel(399, row), 3);
}

TEST_F(Collisions, BothCrashingInOneTickScoresForBlueAndShowsGreensMessage) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row, 4);
  pc::putpixel(101, row, 15);
  pc::putpixel(399, row, 15);
  EXPECT_EQ(sk::run_tick(s, m), sk::tick_crash);
  EXPECT_EQ(m.blue_score, 1);
  EXPECT_EQ(m.green_score, 0);
  EXPECT_GT(message_pixels(2), 0);
  EXPECT_EQ(message_pixels(3), 0);
  // One tick and one message; a second message would bring the clock to 3020.
  EXPECT_EQ(hl::now_ms(), 20u + 1500u);
}

// Head-on on one line, nobody turning: green loses whether the heads share a pixel
// (an even gap) or end face to face (an odd gap).
TEST_F(Collisions, HeadOnWithoutTurningGreenLoses) {
  for (int gap : {6, 7}) {
    m = {};
    open_round(m, s);
    place(m.green, 100, row, 2);
    place(m.blue, 100 + gap, row, 4);
    int ticks = 1;
    sk::tick_result r;
    while ((r = sk::run_tick(s, m)) == sk::tick_continue) ++ticks;
    EXPECT_EQ(r, sk::tick_crash);
    // A gap of 6 puts both heads on 103 after three ticks, a gap of 7 leaves them on 103 and 104.
    // Either way the fourth tick is the crash: 6 / 2 + 1 and 7 / 2 + 1 are both 4.
    EXPECT_EQ(ticks, gap / 2 + 1) << gap;
    EXPECT_EQ(m.blue_score, 1) << gap;
    EXPECT_EQ(m.green_score, 0) << gap;
  }
}

TEST_F(Collisions, SharedPixelEndsGreenAndNobodyCrashesThere) {
  place(m.green, 100, row, 2);
  place(m.blue, 106, row, 4);
  // Entering the same free pixel in one tick is no crash. The loss comes a tick later, when green
  // steps on blue's trail at 104 and blue on green's at 102.
  for (int t = 0; t < 3; ++t) ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.x, 103);
  EXPECT_EQ(m.blue.x, 103);
  EXPECT_EQ(pc::getpixel(103, row), 2) << "green's head is drawn last";
}

TEST_F(Collisions, StartPixelIsNeverDrawnAndCanBeCrossed) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row, 4);
  // Up, right, down, left: the fourth move enters the start pixel.
  hl::key_at(0, 'q');
  // A tick takes one key and lasts 20 ms, so the ticks starting at 0, 20, 40 and 60 read the keys
  // due at 0, 10, 30 and 50. Green visits (100,199), (101,199), (101,200) and (100,200).
  hl::key_at(10, 'c');
  hl::key_at(30, 'a');
  hl::key_at(50, 'x');
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(pc::getpixel(100, row), 0);
  EXPECT_EQ(pc::getpixel(400, row), 0);
  EXPECT_EQ(pc::getpixel(100, row - 1), 2);
  EXPECT_EQ(pc::getpixel(399, row), 3);
  for (int t = 0; t < 4; ++t) ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue) << t;
  EXPECT_EQ(m.green.x, 99);
  EXPECT_EQ(m.green.y, row);
  EXPECT_EQ(pc::getpixel(100, row), 2);
}

TEST_F(Collisions, PickupSlowsTheOpponentAndBecomesTrail) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row, 4);
  pc::putpixel(101, row, 14);
  EXPECT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(pc::getpixel(101, row), 2);
  EXPECT_EQ(m.blue.slowed, 1);
  // Phase and budget still have their starting values, because blue had moved before the pickup
  // was settled.
  EXPECT_EQ(m.blue.slow_phase, 1);
  EXPECT_EQ(m.blue.slow_budget, 1000);
  EXPECT_EQ(m.green.slowed, 0);
  EXPECT_EQ(m.green_score + m.blue_score, 0);
}

TEST_F(Collisions, BothPickingUpInOneTickSlowsBlueOnlyFromTheNextTick) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row, 4);
  pc::putpixel(101, row, 14);
  pc::putpixel(399, row, 14);
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.slowed, 1) << "blue's pickup came second";
  // Green's pickup slowed blue first; blue's own pickup then freed blue and slowed green.
  EXPECT_EQ(m.blue.slowed, 0);

  // A player standing still reads no new pixel, so green's probe still holds 14 and is settled as
  // another pickup.
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.green.x, 101) << "slowed green stood still";
  EXPECT_EQ(m.green.slowed, 0) << "its old probe of 14 counted again";
  EXPECT_EQ(m.blue.x, 398);
  EXPECT_EQ(m.blue.slowed, 1);
  EXPECT_EQ(m.blue.slow_phase, 1);
  EXPECT_EQ(m.blue.slow_budget, 1000);

  // Blue's slow-down starts now: three ticks still, a move in the fourth.
  for (int t = 0; t < 3; ++t) {
    ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
    EXPECT_EQ(m.blue.x, 398) << t;
  }
  ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.blue.x, 397);
  // Free again since the second tick, green has made four steps from 101.
  EXPECT_EQ(m.green.x, 105);
}

TEST_F(Collisions, SlowDownLastsEightHundredTicksWithTwoHundredMoves) {
  place(m.blue, 400, row, 4);
  sk::pick_up_slowing_point(m, sk::player_id::green);
  int moves = 0;
  for (int tick = 1; tick <= 800; ++tick) {
    const int before = m.blue.x;
    sk::move_player(m.blue, false, 25);
    const bool moved = m.blue.x != before;
    if (moved) ++moves;
    // Moves fall on ticks 4, 8 and so on up to 800, and the flag drops in the tick of the last
    // move. The 200 steps take blue from x = 400 to 200, well inside the screen.
    ASSERT_EQ(moved, tick % 4 == 0) << "tick " << tick;
    ASSERT_EQ(m.blue.slowed, tick < 800 ? 1 : 0) << "tick " << tick;
  }
  EXPECT_EQ(moves, 200);
  EXPECT_EQ(m.blue.slow_phase, 0);
  for (int tick = 801; tick <= 804; ++tick) {
    const int before = m.blue.x;
    sk::move_player(m.blue, false, 25);
    EXPECT_EQ(m.blue.x, before - 1) << "tick " << tick;
  }
}

TEST_F(Collisions, PickupWhileSlowedStartsTheSlowDownAfreshAndFreesThePicker) {
  sk::pick_up_slowing_point(m, sk::player_id::green);
  m.blue.slow_phase = 3;
  m.blue.slow_budget = 12;
  // A second pickup replaces what is left instead of adding to it: phase 3 and budget 12 become 1
  // and 1000.
  sk::pick_up_slowing_point(m, sk::player_id::green);
  EXPECT_EQ(m.blue.slow_phase, 1);
  EXPECT_EQ(m.blue.slow_budget, 1000);
  m.blue.slow_budget = 500;
  sk::pick_up_slowing_point(m, sk::player_id::blue);
  EXPECT_EQ(m.blue.slowed, 0);
  EXPECT_EQ(m.blue.slow_phase, 0);
  EXPECT_EQ(m.blue.slow_budget, 500) << "the picker's budget is left as it was";
  EXPECT_EQ(m.green.slowed, 1);
}

TEST_F(Collisions, SlowedPlayerTurnedTwiceRunsIntoItsOwnTrail) {
  place(m.green, 100, row, 2);
  place(m.blue, 400, row + 40, 4);
  pc::putpixel(103, row, 14);  // green picks it up in tick 3
  hl::extended_key_at(50, up);     // read in tick 4, which starts at 60 ms
  hl::extended_key_at(70, right);  // read in tick 5
  // Blue still makes its third step, to 397, in the tick of the pickup. It stands in ticks 4 to 6
  // while the keys change its heading, and moves again in tick 7.
  for (int t = 1; t <= 6; ++t) {
    ASSERT_EQ(sk::run_tick(s, m), sk::tick_continue) << t;
    EXPECT_EQ(m.blue.x, t < 3 ? 400 - t : 397) << t;
    if (t == 4) {
      EXPECT_EQ(m.blue.heading, 1);
    }
    if (t == 5) {
      EXPECT_EQ(m.blue.heading, 2);
    }
  }
  EXPECT_EQ(sk::run_tick(s, m), sk::tick_crash);
  // With heading 2 the step goes back from 397 to 398, which blue drew in tick 2.
  EXPECT_EQ(m.blue.x, 398);
  EXPECT_EQ(m.green_score, 1);
}

TEST_F(Collisions, StandingStillIgnoresWhatIsDrawnOnTheHead) {
  place(m.blue, 400, row, 4);
  sk::pick_up_slowing_point(m, sk::player_id::green);
  m.blue.hit_probe = 0;
  // White would count as a crash if it were read. The slowed move stands still, so hit_probe keeps
  // its 0 and settle_heads finds nothing.
  pc::putpixel(400, row, 15);
  sk::move_player(m.blue, false, 25);
  EXPECT_EQ(m.blue.hit_probe, 0);
  EXPECT_FALSE(sk::settle_heads(s, m));
}

struct probe_case {
  int heading;
  int next_x, next_y, look_x, look_y, left_x, left_y;  // relative to the new head
};

TEST_F(Collisions, ComputerProbesAroundTheNewHead) {
  const probe_case cases[] = {
      {1, 0, -1, 0, -9, -1, 0},
      {2, 1, 0, 9, 0, 0, -1},
      {3, 0, 1, 0, 9, 1, 0},
      {4, -1, 0, -9, 0, 0, 1},
  };
  for (const probe_case& c : cases) {
    pc::cleardevice();
    sk::player_state p{};
    place(p, 300, 200, c.heading);
    const sk::step st = sk::heading_step(p.heading);
    const int hx = 300 + st.dx, hy = 200 + st.dy;
    // Three different colours tell which pixel each field was read from. Heading 1 puts the head
    // at (300,199), so next is (300,198), look at distance 9 is (300,190) and left is (299,199).
    pc::putpixel(hx + c.next_x, hy + c.next_y, 7);
    pc::putpixel(hx + c.look_x, hy + c.look_y, 9);
    pc::putpixel(hx + c.left_x, hy + c.left_y, 12);
    sk::move_player(p, true, 9);
    EXPECT_EQ(p.next_probe, 7) << c.heading;
    EXPECT_EQ(p.look_probe, 9) << c.heading;
    EXPECT_EQ(p.left_probe, 12) << c.heading;

    sk::player_state human{};
    place(human, 300, 200, c.heading);
    human.next_probe = human.look_probe = human.left_probe = 5;
    sk::move_player(human, false, 9);
    EXPECT_EQ(human.next_probe + human.look_probe + human.left_probe, 15) << "no probe for a human";
  }
}

TEST_F(Collisions, CrashToneOnlyWithSoundOn) {
  for (int sound : {0, 1}) {
    // The expected times count from 0, so each pass needs a new machine with its clock at the
    // start.
    support::start_machine();
    m = {};
    s.sound_on = static_cast<std::int16_t>(sound);
    open_round(m, s);
    place(m.green, 100, row, 2);
    place(m.blue, 400, row, 4);
    pc::putpixel(101, row, 15);
    ASSERT_EQ(sk::run_tick(s, m), sk::tick_crash);
    // With sound on: the click's 20 ms, the tone's 400 ms, then the message's 1500 ms.
    EXPECT_EQ(hl::now_ms(), sound == 1 ? 1920u : 1520u);
    EXPECT_EQ(hl::speaker_log().empty(), sound == 0);
  }
}

}  // namespace
