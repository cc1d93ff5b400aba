// SPDX-License-Identifier: GPL-2.0-or-later
#include "rules/game_settings.h"

namespace sk {

// Fills and steps the settings record: the defaults cover each field but tick_delay, which keeps
// its old value.
void set_default_settings(game_settings& settings) {
  settings.sound_on = default_sound_on;
  settings.arena_size = default_arena_size;
  settings.obstacle_level = default_obstacle_level;
  settings.speed_level = default_speed_level;
  settings.slow_points_on = default_slow_points_on;
  settings.control_mode = default_control_mode;
  // tick_delay is the menu's: it is set whenever the speed row is drawn.
}

void toggle_setting(std::int16_t& field) {
  field = field == 1 ? std::int16_t{0} : std::int16_t{1};
}

void cycle_setting(std::int16_t& field, std::int16_t highest) {
  field = static_cast<std::int16_t>(field + 1);
  // With highest 3 the values run 1, 2, 3, 1; 0 is not in the cycle.
  if (field > highest) field = 1;
}

std::int16_t tick_delay_for(std::int16_t speed_level) {
  switch (speed_level) {
    case 1: return 60;
    case 2: return 40;
    case 3: return 20;
    case 4: return 7;
    // Level 5 lands here, and so does a value outside 1 to 5.
    default: return 1;
  }
}

}  // namespace sk
