// SPDX-License-Identifier: GPL-2.0-or-later
// The crash message and the winner's screen.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

void show_crash_message(player_id crashed);
void show_match_winner(const game_settings& settings, player_id winner);

}  // namespace sk
