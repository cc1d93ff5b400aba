// SPDX-License-Identifier: GPL-2.0-or-later
// The loop that plays a round, and one tick of it.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

// Ticks until Escape (tick_escape), a crash (tick_crash) or a won match (tick_won).
tick_result play_round(const game_settings& settings, match_state& match);
tick_result run_tick(const game_settings& settings, match_state& match);

}  // namespace sk
