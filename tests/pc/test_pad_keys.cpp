// SPDX-License-Identifier: GPL-2.0-or-later
// A pad as the player's keys: the bytes each button gives in the menu, a match and at
// the question,
// and the stick read as four keys with a dead zone.
#include "pc/pad_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/key_buffer.h"
#include "pc/pc_keys.h"

namespace {

using namespace pc::detail;

std::vector<int> bytes_of(pad_player player, pad_button button, pad_context context) {
  const int place = pad_key_place(player, button, context);
  if (place == 0) return {};
  key_buffer b;
  key_push_all(b, pc_key(place, 0));
  std::vector<int> out;
  while (key_waiting(b)) out.push_back(key_pop_byte(b));
  return out;
}

struct pad_case {
  pad_player player;
  pad_button button;
  std::vector<int> menu, match;  // the bytes in the menu (and elsewhere), in a match
};

constexpr pad_player green = pad_player::green;
constexpr pad_player blue = pad_player::blue;

TEST(PadKeys, EachButtonGivesTheBytesOfItsKeyInTheMenuAndInAMatch) {
  const pad_case cases[] = {
      // The directions are the player's own keys: Q A X C for green, the arrows for blue.
      {green, pad_button::up, {'q'}, {'q'}},
      {green, pad_button::down, {'a'}, {'a'}},
      {green, pad_button::left, {'x'}, {'x'}},
      {green, pad_button::right, {'c'}, {'c'}},
      {blue, pad_button::up, {0, 72}, {0, 72}},
      {blue, pad_button::down, {0, 80}, {0, 80}},
      {blue, pad_button::left, {0, 75}, {0, 75}},
      {blue, pad_button::right, {0, 77}, {0, 77}},
      // Start, Back and south: Space, Escape and Enter, on either pad; in a match only
      // Back (Escape) besides the player's own keys.
      {green, pad_button::start, {32}, {}},
      {blue, pad_button::start, {32}, {}},
      {green, pad_button::back, {27}, {27}},
      {blue, pad_button::back, {27}, {27}},
      {green, pad_button::south, {13}, {}},
      {blue, pad_button::south, {13}, {}},
      // The menu's settings 1 to 5.
      {green, pad_button::west, {'1'}, {}},
      {green, pad_button::north, {'2'}, {}},
      {blue, pad_button::east, {'3'}, {}},
      {blue, pad_button::left_shoulder, {'4'}, {}},
      {green, pad_button::right_shoulder, {'5'}, {}},
      {green, pad_button::other, {}, {}},
  };
  for (const auto& c : cases) {
    const char* who = c.player == green ? "green " : "blue ";
    EXPECT_EQ(bytes_of(c.player, c.button, pad_context::menu), c.menu) << who << static_cast<int>(c.button);
    EXPECT_EQ(bytes_of(c.player, c.button, pad_context::elsewhere), c.menu) << who << static_cast<int>(c.button);
    EXPECT_EQ(bytes_of(c.player, c.button, pad_context::match), c.match) << who << static_cast<int>(c.button);
  }
}

TEST(PadKeys, AtTheQuestionOnlySouthSaysYes) {
  for (pad_player player : {green, blue})
    for (int b = 0; b < static_cast<int>(pad_button::other); ++b) {
      const auto button = static_cast<pad_button>(b);
      EXPECT_EQ(bytes_of(player, button, pad_context::question),
                std::vector<int>{button == pad_button::south ? 'a' : 'n'})
          << b;
    }
}

TEST(PadKeys, TheContextIsTheHintAndAnEscapeWaitingInTheMenu) {
  struct context_case {
    pc::input_for hinted;
    bool escape_waiting;
    pad_context context;
  };
  const context_case cases[] = {
      {pc::input_for::menu, false, pad_context::menu},
      {pc::input_for::menu, true, pad_context::question},  // Escape typed, not yet read
      {pc::input_for::question, false, pad_context::question},
      {pc::input_for::match, false, pad_context::match},
      {pc::input_for::match, true, pad_context::match},     // Escape in a match leads to the menu
      {pc::input_for::elsewhere, false, pad_context::elsewhere},
      {pc::input_for::elsewhere, true, pad_context::elsewhere},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pad_context_of(c.hinted, c.escape_waiting), c.context)
        << static_cast<int>(c.hinted) << " " << c.escape_waiting;
}

struct stick_step {
  stick_axis axis;
  int value;
  pad_button gives;
};

TEST(PadStick, ADirectionCountsOnceUntilTheStickComesBack) {
  const pad_button none = pad_button::other;
  const stick_step steps[] = {
      {stick_axis::y, -12000, none},                 // inside the press threshold
      {stick_axis::y, -stick_press, pad_button::up},  // crosses it: up
      {stick_axis::y, -32768, none},                  // further out: nothing more
      {stick_axis::x, 32767, none},                   // round to the right: still nothing
      {stick_axis::y, 0, none},
      {stick_axis::x, 9000, none},                    // not back within the dead zone yet
      {stick_axis::x, 30000, none},
      {stick_axis::x, stick_release - 1, none},       // back: free again
      {stick_axis::x, 20000, pad_button::right},
      {stick_axis::x, 0, none},
      {stick_axis::x, -20000, pad_button::left},
      {stick_axis::x, -100, none},
      {stick_axis::y, 32767, pad_button::down},
      {stick_axis::y, 0, none},
  };
  stick_state stick;
  int i = 0;
  for (const auto& s : steps) {
    EXPECT_EQ(stick_moved(stick, s.axis, s.value), s.gives) << "step " << i;
    ++i;
  }
}

TEST(PadStick, OnASlantTheAxisPushedFurtherDecides) {
  stick_state a;
  EXPECT_EQ(stick_moved(a, stick_axis::x, 15000), pad_button::other);
  EXPECT_EQ(stick_moved(a, stick_axis::y, -20000), pad_button::up);
  stick_state b;
  EXPECT_EQ(stick_moved(b, stick_axis::y, 15000), pad_button::other);
  EXPECT_EQ(stick_moved(b, stick_axis::x, -20000), pad_button::left);
  stick_state c;  // both past the threshold by the same: the x axis
  EXPECT_EQ(stick_moved(c, stick_axis::y, 0), pad_button::other);
  c.y = 25000;
  EXPECT_EQ(stick_moved(c, stick_axis::x, 25000), pad_button::right);
}

}  // namespace
