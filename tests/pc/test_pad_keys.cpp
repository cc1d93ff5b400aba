// SPDX-License-Identifier: GPL-2.0-or-later
// A pad as the player's keys: the bytes each button gives, the question after Escape,
// and the stick read as four keys with a dead zone.
#include "pc/pad_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/key_buffer.h"
#include "pc/pc_keys.h"

namespace {

using namespace pc::detail;

std::vector<int> bytes_of(pad_player player, pad_button button, bool after_escape) {
  const int place = pad_key_place(player, button, after_escape);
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
  bool after_escape;
  std::vector<int> bytes;
};

constexpr pad_player green = pad_player::green;
constexpr pad_player blue = pad_player::blue;

TEST(PadKeys, EachButtonGivesTheBytesOfItsKey) {
  const pad_case cases[] = {
      // The directions are the player's own keys: Q A X C for green, the arrows for blue.
      {green, pad_button::up, false, {'q'}},
      {green, pad_button::down, false, {'a'}},
      {green, pad_button::left, false, {'x'}},
      {green, pad_button::right, false, {'c'}},
      {blue, pad_button::up, false, {0, 72}},
      {blue, pad_button::down, false, {0, 80}},
      {blue, pad_button::left, false, {0, 75}},
      {blue, pad_button::right, false, {0, 77}},
      // Start, Back and south: Space, Escape and Enter, on either pad.
      {green, pad_button::start, false, {32}},
      {blue, pad_button::start, false, {32}},
      {green, pad_button::back, false, {27}},
      {blue, pad_button::back, false, {27}},
      {green, pad_button::south, false, {13}},
      {blue, pad_button::south, false, {13}},
      // The menu's settings 1 to 5.
      {green, pad_button::west, false, {'1'}},
      {green, pad_button::north, false, {'2'}},
      {blue, pad_button::east, false, {'3'}},
      {blue, pad_button::left_shoulder, false, {'4'}},
      {green, pad_button::right_shoulder, false, {'5'}},
      {green, pad_button::other, false, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bytes_of(c.player, c.button, c.after_escape), c.bytes)
        << (c.player == green ? "green " : "blue ") << static_cast<int>(c.button);
}

TEST(PadKeys, AfterEscapeOnlySouthSaysYes) {
  EXPECT_EQ(bytes_of(green, pad_button::south, true), std::vector<int>{'a'});
  EXPECT_EQ(bytes_of(blue, pad_button::south, true), std::vector<int>{'a'});
  // Every other press is something the question takes for "no".
  for (pad_player player : {green, blue})
    for (int b = 0; b < static_cast<int>(pad_button::other); ++b) {
      const auto button = static_cast<pad_button>(b);
      if (button == pad_button::south) continue;
      const std::vector<int> bytes = bytes_of(player, button, true);
      ASSERT_FALSE(bytes.empty()) << b;
      EXPECT_NE(bytes[0], 'a') << b;
      EXPECT_NE(bytes[0], 'A') << b;
    }
  // Green's down is the one direction that would be "a": it is "n" then.
  EXPECT_EQ(bytes_of(green, pad_button::down, true), std::vector<int>{'n'});
  EXPECT_EQ(bytes_of(green, pad_button::up, true), std::vector<int>{'q'});
  EXPECT_EQ(bytes_of(blue, pad_button::down, true), (std::vector<int>{0, 80}));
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
