// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pad_keys.h"

#include "pc/pc_keys.h"

namespace pc::detail {
namespace {

// Turns pad input into key places. pad_context_of settles what the keys are for, and pad_key_place
// maps a button to a place under that context, 0 meaning no key. stick_moved reduces the stick's
// two axes to the same direction buttons as the d-pad, so its result can go through pad_key_place
// too. The only state is the stick_state the caller passes in.
constexpr int letter(char c) { return usage::a + (c - 'a'); }
constexpr int digit(int n) { return usage::digit_1 + n - 1; }  // n = 1..9

int direction_place(pad_player player, pad_button d) {
  if (player == pad_player::blue) {
    switch (d) {
      case pad_button::up: return usage::up;
      case pad_button::down: return usage::down;
      case pad_button::left: return usage::left;
      // Also catches any button that is no direction, so callers must check that first.
      default: return usage::right;
    }
  }
  switch (d) {
    case pad_button::up: return letter('q');
    case pad_button::down: return letter('a');
    case pad_button::left: return letter('x');
    default: return letter('c');
  }
}

int magnitude(int v) { return v < 0 ? -v : v; }

}  // namespace

pad_context pad_context_of(input_for hinted, bool escape_waiting) {
  switch (hinted) {
    case input_for::menu: return escape_waiting ? pad_context::question : pad_context::menu;
    case input_for::question: return pad_context::question;
    case input_for::match: return pad_context::match;
    case input_for::elsewhere: break;
  }
  return pad_context::elsewhere;
}

int pad_key_place(pad_player player, pad_button button, pad_context context) {
  if (button == pad_button::other) return 0;
  // Comes before the direction test, so that the d-pad and stick answer "n" here instead of typing
  // steering keys.
  if (context == pad_context::question) return button == pad_button::south ? letter('a') : letter('n');
  const bool direction = button == pad_button::up || button == pad_button::down ||
                         button == pad_button::left || button == pad_button::right;
  if (direction) return direction_place(player, button);
  // The directions have returned by now, so in a match only Back gets through to the switch.
  if (context == pad_context::match && button != pad_button::back) return 0;
  switch (button) {
    case pad_button::south: return usage::enter;
    case pad_button::west: return digit(1);
    case pad_button::north: return digit(2);
    case pad_button::east: return digit(3);
    case pad_button::left_shoulder: return digit(4);
    case pad_button::right_shoulder: return digit(5);
    case pad_button::back: return usage::escape;
    case pad_button::start: return usage::space;
    default: return 0;
  }
}

pad_button stick_moved(stick_state& stick, stick_axis axis, int value) {
  (axis == stick_axis::x ? stick.x : stick.y) = value;
  const int ax = magnitude(stick.x), ay = magnitude(stick.y);
  if (stick.counted) {
    // Both axes must come back, not just the one that counted. After x = 20000 gave right, 12000
    // and then 20000 again give nothing; x has to drop below 8000 first.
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
