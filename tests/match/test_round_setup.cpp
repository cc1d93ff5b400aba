// SPDX-License-Identifier: GPL-2.0-or-later
// Arena geometry, start positions and the scoreboard at both screen heights.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "match_support.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "support/headless_fixture.h"

namespace {

using namespace match_support;

// Checks what setting up a round leaves on the screen and in the match state, at screen heights
// 480 and 350. The table holds the wall rectangle, start columns and range of start rows for each
// height and arena size; the geometry tests run once per entry and compare the set-up with walls
// and start rows worked out here. The scoreboard tests run once per height and count coloured
// pixels inside boxes. The remaining tests cover the reset of per-round fields and the dropping of
// waiting keys. A headless machine is started before each set-up, since the layout depends on its
// height.
struct geometry_case {
  int height;
  std::int16_t arena_size;
  int left, top, right, bottom;  // the rectangle the walls are centred on
  // Both y_first and y_last are possible start rows.
  int green_x, blue_x, y_first, y_last;
};

const geometry_case geometries[] = {
    {480, 3, 0, 0, 639, 380, 180, 456, 28, 347},
    {480, 2, 96, 100, 534, 280, 198, 438, 128, 247},
    {480, 1, 150, 148, 486, 228, 198, 438, 168, 207},
    {350, 3, 0, 0, 639, 285, 180, 456, 21, 260},
    {350, 2, 96, 75, 534, 210, 198, 438, 96, 185},
    {350, 1, 150, 111, 486, 171, 198, 438, 126, 155},
};

// A height other than 350 gives the VGA machine. The clock matters because the set-up seeds the
// random generator from it.
pc::headless::machine machine_of(int height, long clock_seconds = 0) {
  pc::headless::machine m = height == 350 ? support::ega() : support::vga();
  m.clock_seconds = clock_seconds;
  return m;
}

// White on each side's three rows or columns, clipped to the screen; black elsewhere.
int expected_wall_pixel(const geometry_case& g, int x, int y) {
  // Each side ends at the rectangle's own corners, so the outermost corner pixel stays black. With
  // left 96 and top 100, (96,99) and (95,100) are white, but (95,99) is on neither side.
  const bool on_horizontal = x >= g.left && x <= g.right &&
                             (std::abs(y - g.top) <= 1 || std::abs(y - g.bottom) <= 1);
  const bool on_vertical = y >= g.top && y <= g.bottom &&
                           (std::abs(x - g.left) <= 1 || std::abs(x - g.right) <= 1);
  return on_horizontal || on_vertical ? 15 : 0;
}

class RoundSetupGeometry : public ::testing::TestWithParam<geometry_case> {};

TEST_P(RoundSetupGeometry, WallsAreThreePixelsWideAndTheInsideIsFree) {
  const geometry_case g = GetParam();
  support::start_machine(machine_of(g.height));
  sk::match_state m{};
  enter_round(m, quiet(g.arena_size));

  // Above the scoreboard the screen holds the walls and nothing else.
  const int scoreboard_top = g.height == 480 ? 384 : 291;
  // Mismatches are counted and the first is kept, in row order, so a misplaced wall gives one
  // failure instead of thousands.
  int wrong = 0;
  std::string first_wrong;
  // The largest arena still fits above this limit: its bottom wall reaches row 381 of 384, or 286
  // of 291.
  for (int y = 0; y < scoreboard_top; ++y)
    for (int x = 0; x < 640; ++x)
      if (pc::getpixel(x, y) != expected_wall_pixel(g, x, y) && wrong++ == 0)
        first_wrong = std::to_string(x) + "," + std::to_string(y);
  EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first_wrong;

  const sk::arena_rect r = sk::arena_rect_for(g.arena_size);
  EXPECT_EQ(r.left, g.left);
  EXPECT_EQ(r.top, g.top);
  EXPECT_EQ(r.right, g.right);
  EXPECT_EQ(r.bottom, g.bottom);
}

TEST_P(RoundSetupGeometry, StartsFromTwoDrawsGreenFirstAndNothingIsDrawnThere) {
  const geometry_case g = GetParam();
  // The first three values fit in 16 bits. 99999 does not, and its low part 99999 - 65536 = 34463
  // is the seed.
  for (long seconds : {0L, 12345L, 65535L, 99999L}) {
    support::start_machine(machine_of(g.height, seconds));
    sk::match_state m{};
    enter_round(m, quiet(g.arena_size));

    // The set-up reseeds from the clock, then draws green's row and blue's row.
    pc::srand(static_cast<unsigned>(seconds & 0xFFFF));
    // Both ends count: the medium arena at height 480 has 247 - 128 + 1 = 120 rows, so a draw
    // gives 128 to 247.
    const int span = g.y_last - g.y_first + 1;
    // Reseeding replays the sequence the set-up used, so these two calls must keep its order: the
    // first draw is green's.
    const int green_y = g.y_first + pc::rand() % span;
    const int blue_y = g.y_first + pc::rand() % span;
    EXPECT_EQ(m.green.x, g.green_x);
    EXPECT_EQ(m.blue.x, g.blue_x);
    EXPECT_EQ(m.green.y, green_y) << seconds;
    EXPECT_EQ(m.blue.y, blue_y) << seconds;
    EXPECT_EQ(m.green.heading, 2);
    EXPECT_EQ(m.blue.heading, 4);
    EXPECT_EQ(pc::getpixel(m.green.x, m.green.y), 0);
    EXPECT_EQ(pc::getpixel(m.blue.x, m.blue.y), 0);
  }
}

// GoogleTest wants unique names made of letters, digits and underscores. Height and size together
// differ for each entry, as in 480_size3.
std::string geometry_name(const ::testing::TestParamInfo<geometry_case>& p) {
  return std::to_string(p.param.height) + "_size" + std::to_string(p.param.arena_size);
}

INSTANTIATE_TEST_SUITE_P(AllArenas, RoundSetupGeometry, ::testing::ValuesIn(geometries),
                         geometry_name);

// One line of text: its top left pixel, its length in characters of 8 by 8 pixels, and its colour.
struct label_box {
  int x, y, chars, colour;
};

class Scoreboard : public ::testing::TestWithParam<int> {};

TEST_P(Scoreboard, LabelsAndScoresStandWhereTheyBelong) {
  const int height = GetParam();
  support::start_machine(machine_of(height));
  // Vertical positions scale with the height: 97 units are row 388 at height 480 and row 291 at
  // 350.
  const int uy = height == 480 ? 4 : 3;
  sk::match_state m{};
  m.green_score = 4;
  m.blue_score = 1;
  enter_round(m, quiet(1, 1));

  const label_box labels[] = {{12, 97 * uy, 12, 2}, {522, 97 * uy, 11, 3}};
  for (const label_box& b : labels) {
    const int in_box = support::count_colour(b.x, b.y, b.x + 8 * b.chars - 1, b.y + 7, b.colour);
    EXPECT_GT(in_box, 20) << "label in colour " << b.colour;
    // An equal count over the whole screen shows that the label does not spill out of its box and
    // that nothing else has its colour.
    EXPECT_EQ(in_box, support::count_colour(0, 0, 639, height - 1, b.colour));
  }
  EXPECT_EQ(support::count_colour(0, 0, 639, height - 1, 14), 0) << "no marker in mode 1";

  // Both cells are read before the first digit_alone, which clears the screen and the scoreboard
  // with it.
  const std::string green_cell = score_cell(15, height), blue_cell = score_cell(78, height);
  EXPECT_EQ(green_cell, digit_alone(15, 4, height)) << "green's score right of its label";
  EXPECT_EQ(blue_cell, digit_alone(78, 1, height)) << "blue's score right of its label";
}

TEST_P(Scoreboard, ComputerMarkersByMode) {
  const int height = GetParam();
  support::start_machine(machine_of(height));
  const int uy = height == 480 ? 4 : 3;
  const int row_y = 101 * uy;
  struct marks {
    std::int16_t mode;
    bool green_marker, blue_marker, demo;
  };
  // The computer plays green in mode 2, blue in mode 3 and both in mode 4, which adds a sign in
  // the middle.
  for (const marks& c : {marks{1, false, false, false}, marks{2, true, false, false},
                         marks{3, false, true, false}, marks{4, true, true, true}}) {
    sk::match_state m{};
    enter_round(m, quiet(2, c.mode));
    const int green_marker = support::count_colour(12, row_y, 12 + 9 * 8 - 1, row_y + 7, 14);
    const int blue_marker = support::count_colour(552, row_y, 552 + 9 * 8 - 1, row_y + 7, 14);
    const int demo = support::count_colour(288, row_y, 288 + 7 * 8 - 1, row_y + 7, 14);
    EXPECT_EQ(green_marker > 0, c.green_marker) << "mode " << c.mode;
    EXPECT_EQ(blue_marker > 0, c.blue_marker) << "mode " << c.mode;
    EXPECT_EQ(demo > 0, c.demo) << "mode " << c.mode;
    // The three boxes cover columns 12 to 83, 552 to 623 and 288 to 343 and do not overlap, so an
    // equal sum means no pixel of colour 14 lies elsewhere.
    EXPECT_EQ(green_marker + blue_marker + demo,
              support::count_colour(0, 0, 639, height - 1, 14));
  }
}

INSTANTIATE_TEST_SUITE_P(BothHeights, Scoreboard, ::testing::Values(480, 350));

TEST(RoundReset, PerRoundFieldsGoBackByMode) {
  support::start_machine();
  struct expect_pending {
    std::int16_t mode, green_pending, blue_pending;
  };
  for (const expect_pending& c : {expect_pending{2, 1, 0}, expect_pending{3, 0, 1},
                                  expect_pending{4, 1, 1}}) {
    sk::match_state m{};
    // The planted values differ from the ones expected below, so a field the reset passes over
    // shows up. The two watch flags go in as 0 because they come back as 1.
    for (sk::player_state* p : {&m.green, &m.blue}) {
      p->slowed = 1;
      p->slow_phase = 2;
      p->slow_budget = 300;
      p->opening_turn_pending = 7;
      p->opening_ticks = 40;
      p->far_watch = p->near_watch = 0;
      p->left_probe = p->look_probe = p->next_probe = 3;
      p->evasion_count = 5;
    }
    m.look_distance = 2;
    m.last_key = 27;
    m.green_score = 3;
    m.blue_score = 2;
    sk::reset_round_state(m, quiet(2, c.mode));
    EXPECT_EQ(m.green.opening_turn_pending, c.green_pending) << c.mode;
    EXPECT_EQ(m.blue.opening_turn_pending, c.blue_pending) << c.mode;
    for (const sk::player_state* p : {&m.green, &m.blue}) {
      EXPECT_EQ(p->slowed, 0);
      EXPECT_EQ(p->slow_phase, 0);
      EXPECT_EQ(p->slow_budget, 0);
      EXPECT_EQ(p->opening_ticks, 0);
      EXPECT_EQ(p->look_probe, 0);
      EXPECT_EQ(p->next_probe, 0);
      EXPECT_EQ(p->evasion_count, 0);
    }
    // The watch flags and left_probe are checked on a computer player; in mode 4, where both are,
    // green is taken.
    const sk::player_state& computer = c.green_pending == 1 ? m.green : m.blue;
    EXPECT_EQ(computer.far_watch, 1);
    EXPECT_EQ(computer.near_watch, 1);
    EXPECT_EQ(computer.left_probe, 0);
    EXPECT_EQ(m.look_distance, 25);
    EXPECT_EQ(m.last_key, 0);
    EXPECT_EQ(m.green_score, 3) << "scores carry over";
    EXPECT_EQ(m.blue_score, 2);
  }
}

TEST(RoundSetup, KeysWaitingBeforeTheRoundAreDropped) {
  support::start_machine();
  pc::headless::key_at(0, escape);
  pc::headless::extended_key_at(0, up);
  sk::match_state m{};
  const sk::game_settings s = quiet(2, 1);
  enter_round(m, s);
  // The keys were queued before the set-up, which leaves none waiting. Had Escape survived, the
  // next tick would put 27 in last_key.
  EXPECT_EQ(pc::headless::keys_waiting(), 0);
  EXPECT_EQ(sk::run_tick(s, m), sk::tick_continue);
  EXPECT_EQ(m.blue.heading, 4) << "the dropped arrow turns nobody";
  EXPECT_EQ(m.last_key, 0);
}

}  // namespace
