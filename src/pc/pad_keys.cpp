// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pad_keys.h"

#include "pc/pc_keys.h"

namespace pc::detail {
namespace {

constexpr int letter(char c) { return usage::a + (c - 'a'); }
constexpr int digit(int n) { return usage::digit_1 + n - 1; }  // n = 1..9

int direction_place(pad_player player, pad_button d, bool after_escape) {
  if (player == pad_player::blue) {
    switch (d) {
      case pad_button::up: return usage::up;
      case pad_button::down: return usage::down;
      case pad_button::left: return usage::left;
      default: return usage::right;
    }
  }
  switch (d) {
    case pad_button::up: return letter('q');
    // Green's down is the question's "yes": after Escape only south may say that.
    case pad_button::down: return after_escape ? letter('n') : letter('a');
    case pad_button::left: return letter('x');
    default: return letter('c');
  }
}

int magnitude(int v) { return v < 0 ? -v : v; }

}  // namespace

int pad_key_place(pad_player player, pad_button button, bool after_escape) {
  switch (button) {
    case pad_button::south: return after_escape ? letter('a') : usage::enter;
    case pad_button::west: return digit(1);
    case pad_button::north: return digit(2);
    case pad_button::east: return digit(3);
    case pad_button::left_shoulder: return digit(4);
    case pad_button::right_shoulder: return digit(5);
    case pad_button::back: return usage::escape;
    case pad_button::start: return usage::space;
    case pad_button::up:
    case pad_button::down:
    case pad_button::left:
    case pad_button::right: return direction_place(player, button, after_escape);
    case pad_button::other: break;
  }
  return 0;
}

pad_button stick_moved(stick_state& stick, stick_axis axis, int value) {
  (axis == stick_axis::x ? stick.x : stick.y) = value;
  const int ax = magnitude(stick.x), ay = magnitude(stick.y);
  if (stick.counted) {
    if (ax < stick_release && ay < stick_release) stick.counted = false;
    return pad_button::other;
  }
  if (ax < stick_press && ay < stick_press) return pad_button::other;
  stick.counted = true;
  // Pushed on a slant: the axis pushed further decides.
  if (ax >= ay) return stick.x < 0 ? pad_button::left : pad_button::right;
  return stick.y < 0 ? pad_button::up : pad_button::down;
}

}  // namespace pc::detail
