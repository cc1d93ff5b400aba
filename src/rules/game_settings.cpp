// SPDX-License-Identifier: GPL-2.0-or-later
#include "rules/game_settings.h"

namespace sk {

void set_default_settings(game_settings& settings) {
  settings.sound_on = 1;
  settings.arena_size = 2;
  settings.obstacle_level = 2;
  settings.speed_level = 3;
  settings.slow_points_on = 1;
  settings.control_mode = mode_both_human;
  // tick_delay is the menu's: it is set whenever the speed row is drawn.
}

void toggle_setting(std::int16_t& field) {
  field = field == 1 ? std::int16_t{0} : std::int16_t{1};
}

void cycle_setting(std::int16_t& field, std::int16_t highest) {
  field = static_cast<std::int16_t>(field + 1);
  if (field > highest) field = 1;
}

std::int16_t tick_delay_for(std::int16_t speed_level) {
  switch (speed_level) {
    case 1: return 60;
    case 2: return 40;
    case 3: return 20;
    case 4: return 7;
    default: return 1;
  }
}

}  // namespace sk
