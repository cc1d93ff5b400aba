// SPDX-License-Identifier: GPL-2.0-or-later
// Turning players by keys: one key per tick, an absolute heading at a right angle only.
#include "control/human_keys.h"

#include "platform/keyboard.h"

namespace sk {

void steer_by_keys(match_state& match, const game_settings& settings) {
  if (!read_steering_key(match)) return;  // a code left from an earlier tick acts no more
  switch (settings.control_mode) {
    case 1:
      // The two sets of codes are disjoint, so one key turns at most one player.
      apply_blue_key(match.blue, match.last_key);
      apply_green_key(match.green, match.last_key);
      break;
    case 2: apply_blue_key(match.blue, match.last_key); break;
    case 3: apply_green_key(match.green, match.last_key); break;
    default: break;
  }
}

bool read_steering_key(match_state& match) {
  if (pc::kbhit() == 0) return false;
  match.last_key = static_cast<std::int16_t>(pc::getch());
  // An extended key is taken whole; only its second byte stays in last_key.
  if (match.last_key == 0) match.last_key = static_cast<std::int16_t>(pc::getch());
  return true;
}

// Compared by code alone: capital H, P, K and M steer blue just as the arrows do.
void apply_blue_key(player_state& player, std::int16_t code) {
  if (player.heading == 2 || player.heading == 4) {
    if (code == 72) player.heading = 1;
    else if (code == 80) player.heading = 3;
  } else {
    if (code == 75) player.heading = 4;
    else if (code == 77) player.heading = 2;
  }
}

// Compared by code alone: Page Down (81) acts as Q, F7 (65) as A, F9 (67) as C.
void apply_green_key(player_state& player, std::int16_t code) {
  if (player.heading == 2 || player.heading == 4) {
    if (code == 81 || code == 113) player.heading = 1;
    else if (code == 65 || code == 97) player.heading = 3;
  } else {
    if (code == 88 || code == 120) player.heading = 4;
    else if (code == 67 || code == 99) player.heading = 2;
  }
}

}  // namespace sk
