// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads in the page: the page reads the Gamepad API each animation frame and passes
// on what changed; here each press becomes the key its button stands for, by the very
// rules of the window's pads (pc/pad_keys.h, pc/pad_seats.h), into the same keyboard
// buffer. Only pads with the standard layout count, as the window takes only pads it
// knows the layout of.
#include <emscripten.h>

#include "hosts/web/backend_state.h"
#include "hosts/web/network_play.h"
#include "pc/pad_seats.h"

namespace pc::web {
namespace {

using pc::detail::pad_button;

pc::detail::pad_seats seats;

// The standard layout's buttons, by their index in Gamepad.buttons.
pad_button button_of(int index) {
  constexpr pad_button standard[] = {
      pad_button::south, pad_button::east, pad_button::west, pad_button::north,
      pad_button::left_shoulder, pad_button::right_shoulder,
      pad_button::other, pad_button::other,  // the triggers
      pad_button::back, pad_button::start,
      pad_button::other, pad_button::other,  // the sticks pressed in
      pad_button::up, pad_button::down, pad_button::left, pad_button::right,
  };
  return index >= 0 && index < static_cast<int>(sizeof standard / sizeof standard[0]) ? standard[index]
                                                                                      : pad_button::other;
}

// 1 when the press typed a key (or ended a pause): the game's wait for a key ends.
int press(int seat, pad_button button) {
  if (seat < 0 || button == pad_button::other) return 0;
  if (pause_on()) {
    pause_end();  // the key that ends a pause is swallowed
    return 1;
  }
  const pc::detail::key_list keys = pc::detail::pad_press_keys(keyboard().keys, pad_seat_for(seat), button);
  type_keys(keys);
  return keys.count > 0 ? 1 : 0;
}

}  // namespace
}  // namespace pc::web

using namespace pc::web;

extern "C" {

// A pad (the Gamepad API's index) came, or went.
EMSCRIPTEN_KEEPALIVE void sk_web_pad_arrived(int id) { pc::detail::pad_arrived(seats, id); }
EMSCRIPTEN_KEEPALIVE void sk_web_pad_left(int id) { pc::detail::pad_left(seats, id); }

// Button `index` of the standard layout was pressed down.
EMSCRIPTEN_KEEPALIVE int sk_web_pad_button(int id, int index) {
  return press(pc::detail::pad_seat_of(seats, id), button_of(index));
}

// The left stick (axis 0 across, 1 down) moved to `value`, from -32768 to 32767.
EMSCRIPTEN_KEEPALIVE int sk_web_pad_axis(int id, int axis, int value) {
  const int seat = pc::detail::pad_seat_of(seats, id);
  if (seat < 0 || axis < 0 || axis > 1) return 0;
  using pc::detail::stick_axis;
  return press(seat, pc::detail::stick_moved(seats.sticks[seat], axis == 0 ? stick_axis::x : stick_axis::y, value));
}

}  // extern "C"
