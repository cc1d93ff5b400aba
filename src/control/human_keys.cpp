// SPDX-License-Identifier: GPL-2.0-or-later
// Turning players by keys: one key per tick, an absolute heading at a right angle only.
#include "control/human_keys.h"

#include "rules/heading.h"
#include "pc/keyboard.h"

namespace sk {

void steer_by_keys(match_state& match, const game_settings& settings) {
  if (!read_steering_key(match)) return;  // a code left from an earlier tick acts no more
  switch (settings.control_mode) {
    case mode_both_human:
      // The two sets of codes are disjoint, so one key turns at most one player.
      apply_blue_key(match.blue, match.last_key);
      apply_green_key(match.green, match.last_key);
      break;
    case mode_green_computer: apply_blue_key(match.blue, match.last_key); break;
    case mode_blue_computer: apply_green_key(match.green, match.last_key); break;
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

namespace {

bool moving_sideways(const player_state& player) {
  return player.heading == heading_right || player.heading == heading_left;
}

}  // namespace

// Compared by code alone: capital H, P, K and M steer blue just as the arrows do.
void apply_blue_key(player_state& player, std::int16_t code) {
  if (moving_sideways(player)) {
    if (code == pc::scan_up) player.heading = heading_up;
    else if (code == pc::scan_down) player.heading = heading_down;
  } else {
    if (code == pc::scan_left) player.heading = heading_left;
    else if (code == pc::scan_right) player.heading = heading_right;
  }
}

// Compared by code alone: Page Down (81) acts as Q, F7 (65) as A, F9 (67) as C.
void apply_green_key(player_state& player, std::int16_t code) {
  if (moving_sideways(player)) {
    if (code == 'Q' || code == 'q') player.heading = heading_up;
    else if (code == 'A' || code == 'a') player.heading = heading_down;
  } else {
    if (code == 'X' || code == 'x') player.heading = heading_left;
    else if (code == 'C' || code == 'c') player.heading = heading_right;
  }
}

}  // namespace sk
