// SPDX-License-Identifier: GPL-2.0-or-later
// Steering a player by the computer, from the probes of its last step alone.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

void steer_by_computer(player_id who, match_state& match, const game_settings& settings);
void apply_watch_rule(player_state& player, match_state& match);
void apply_next_step_rule(player_state& player);
void apply_opening_rule(player_state& player, std::int16_t threshold);

}  // namespace sk
