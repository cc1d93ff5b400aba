// SPDX-License-Identifier: GPL-2.0-or-later
// Round set-up: scoreboard, per-round fields, reseeding, walls and start positions.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

struct arena_rect {
  std::int16_t left, top, right, bottom;
};

arena_rect arena_rect_for(std::int16_t arena_size);

void setup_round(match_state& match, const game_settings& settings);
void draw_scoreboard(const match_state& match, const game_settings& settings);
void reset_round_state(match_state& match, const game_settings& settings);
void build_arena(match_state& match, const game_settings& settings);

}  // namespace sk
