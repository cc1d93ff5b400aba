// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/kept_settings.h"

#include "pc/kept_choices.h"

namespace sk {
namespace {

// The index is the position in kept_choices::values and in lowest and highest: a new order here
// must be made there too, or kept values land in other settings.
std::int16_t* field(game_settings& s, int i) {
  std::int16_t* fields[pc::kept_choice_count] = {&s.sound_on,    &s.arena_size,     &s.obstacle_level,
                                                 &s.speed_level, &s.slow_points_on, &s.control_mode};
  return fields[i];
}

// The lowest and highest value of each, as the menu steps them.
constexpr std::int16_t lowest[pc::kept_choice_count] = {0, 1, 1, 1, 0, 1};
constexpr std::int16_t highest[pc::kept_choice_count] = {1, highest_arena_size, highest_obstacle_level,
                                                         highest_speed_level, 1, highest_control_mode};

}  // namespace

void recall_kept_settings(game_settings& settings) {
  pc::kept_choices kept;
  // On false every setting, tick_delay included, stays as the caller set it.
  if (!pc::recall_choices(kept)) return;
  // Each value is judged alone: an arena_size of 0 is below its lowest, 1, and is skipped, while
  // the others still count.
  for (int i = 0; i < pc::kept_choice_count; ++i)
    if (kept.values[i] >= lowest[i] && kept.values[i] <= highest[i]) *field(settings, i) = kept.values[i];
  // tick_delay is not kept itself, so it is derived again from the speed level.
  settings.tick_delay = tick_delay_for(settings.speed_level);
}

void keep_settings(const game_settings& settings) {
  pc::kept_choices now;
  // field needs a non-const object, so the values are read through a copy.
  game_settings copy = settings;
  for (int i = 0; i < pc::kept_choice_count; ++i) now.values[i] = *field(copy, i);
  pc::keep_choices(now);
}

}  // namespace sk
