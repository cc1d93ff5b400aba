// SPDX-License-Identifier: GPL-2.0-or-later
// A gamepad as a player's keys: which key place each button and direction of a pad
// stands for, and the left stick read as four keys. A PC had no pads, so a pad only ever
// types what some key types, into the same buffer. Pure code, for every backend that
// reads pads.
#pragma once

#include "pc/input_hint.h"

namespace pc::detail {

// Whose keys a pad's directions are: the first pad's green's, the second's blue's.
enum class pad_player { green, blue };

// The buttons of a standard pad, named by their place (south is the lowest face button).
enum class pad_button {
  south, east, west, north,
  back, start,
  left_shoulder, right_shoulder,
  up, down, left, right,  // the d-pad; the stick's directions count as these
  other,                  // every button that types nothing
};

// What the keys are for when a button is pressed: the game's input hint, where the
// menu's last waiting key being Escape counts as the question already (its "a" may come
// right behind the Escape, as on the keyboard).
enum class pad_context { elsewhere, menu, question, match };
pad_context pad_context_of(input_for hinted, bool escape_waiting);

// The key place (USB HID usage, as pc_keys.h) a press of `button` stands for, or 0 for
// none. The directions are the player's own keys: Q A X C for green, the arrows for
// blue. Start is Space, Back is Escape, south is Enter; west, north, east and the left
// and right shoulders are the digits 1 to 5 that step the menu's settings.
// At the question south answers "a" and every other press "n"; in a match a pad types
// only its player's keys and Escape.
int pad_key_place(pad_player player, pad_button button, pad_context context);

// The left stick: a direction counts once, when the stick is pushed past stick_press
// along it; no other counts until the stick is back within stick_release of the middle.
// Axes as SDL gives them: -32768 to 32767, y growing downwards.
constexpr int stick_press = 16384;   // half way out
constexpr int stick_release = 8000;  // a quarter: the dead zone
struct stick_state {
  int x = 0, y = 0;
  bool counted = false;  // a direction was given and the stick has not come back yet
};
enum class stick_axis { x, y };
// The stick moved along `axis` to `value`: the direction it gives now (up, down, left
// or right), or pad_button::other for none.
pad_button stick_moved(stick_state& stick, stick_axis axis, int value);

}  // namespace pc::detail
