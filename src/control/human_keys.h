// SPDX-License-Identifier: GPL-2.0-or-later
// Turning players by keys, one key per tick, compared by code alone.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

void steer_by_keys(match_state& match, const game_settings& settings);
bool read_steering_key(match_state& match);
void apply_blue_key(player_state& player, std::int16_t code);
void apply_green_key(player_state& player, std::int16_t code);

}  // namespace sk
