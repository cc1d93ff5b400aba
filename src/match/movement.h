// SPDX-License-Identifier: GPL-2.0-or-later
// Movement, collision and scoring: every decision comes from pixels read back.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

void move_player(player_state& player, bool is_computer_steered, std::int16_t look_distance);
void read_probes(player_state& player, std::int16_t look_distance);
void advance_slow_down(player_state& player);
// Draws the heads and tests both players; true when a player crashed (scored and announced).
bool settle_heads(const game_settings& settings, match_state& match);
void score_crash(const game_settings& settings, match_state& match, player_id crashed);
void pick_up_slowing_point(match_state& match, player_id picker);

}  // namespace sk
