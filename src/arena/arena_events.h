// SPDX-License-Identifier: GPL-2.0-or-later
// Obstacles and slowing points that appear at random during play.
#pragma once

#include "rules/game_settings.h"

namespace sk {

struct spawn_point {
  std::int16_t x, y;
};

void roll_arena_events(const game_settings& settings);
void roll_obstacle(const game_settings& settings);
void roll_slowing_point(const game_settings& settings);
// Two rand() calls, x first.
spawn_point pick_spawn_point(std::int16_t arena_size);

}  // namespace sk
