// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pause_keys.h"

#include "pc/pc_keys.h"

namespace pc::detail {
namespace {

// Left Ctrl ... right GUI: the eight modifier keys' usages.
constexpr int first_modifier = 0xE0, last_modifier = 0xE7;
constexpr int caps_lock = 0x39;

bool modifier_or_lock(int place) {
  return (place >= first_modifier && place <= last_modifier) || place == caps_lock ||
         place == usage::num_lock || place == usage::scroll_lock;
}

}  // namespace

pause_key pause_key_kind(int place, unsigned mods, bool paused) {
  if (!paused) return place == usage::pause && !(mods & mod_ctrl) ? pause_key::start : pause_key::none;
  if (is_break_chord(place, mods)) return pause_key::end_and_pass;  // the break still breaks
  if (place == usage::pause) return pause_key::swallow;
  if (modifier_or_lock(place) || is_picture_key(place, mods)) return pause_key::none;
  const bool enter = place == usage::enter || place == usage::keypad_enter;
  if (enter && (mods & mod_alt)) return pause_key::none;  // full screen and back
  return pause_key::end;
}

}  // namespace pc::detail
