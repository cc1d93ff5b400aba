// SPDX-License-Identifier: GPL-2.0-or-later
// The settings record: only the menu changes it, a match only reads it.
#pragma once

#include <cstdint>

namespace sk {

// control_mode: who steers whom.
constexpr std::int16_t mode_both_human = 1;
constexpr std::int16_t mode_green_computer = 2;  // blue by keys
constexpr std::int16_t mode_blue_computer = 3;   // green by keys
constexpr std::int16_t mode_demo = 4;            // both by the computer

// The highest value of each setting the menu cycles: past it, the setting is 1 again.
// Sound and slowing points are 1 (on) or 0 (off).
constexpr std::int16_t highest_arena_size = 3;      // "VELKA"
constexpr std::int16_t highest_obstacle_level = 4;  // "NEUNOSNE"
constexpr std::int16_t highest_speed_level = 5;     // "BLESKOVA"
constexpr std::int16_t highest_control_mode = mode_demo;

// What the game starts with.
constexpr std::int16_t default_sound_on = 1;
constexpr std::int16_t default_arena_size = 2;      // "STREDNI"
constexpr std::int16_t default_obstacle_level = 2;  // "STREDNI"
constexpr std::int16_t default_speed_level = 3;     // "STREDNI"
constexpr std::int16_t default_slow_points_on = 1;
constexpr std::int16_t default_control_mode = mode_both_human;

struct game_settings {
  std::int16_t sound_on;        // 1 "ZAPNUTE", 0 "VYPNUTE"
  std::int16_t arena_size;      // 1 "MALA", 2 "STREDNI", 3 "VELKA"
  std::int16_t obstacle_level;  // 1 "ZADNE", 2 "STREDNI", 3 "VELKE", 4 "NEUNOSNE"
  std::int16_t speed_level;     // 1 "PLAZIVA" ... 5 "BLESKOVA"
  std::int16_t slow_points_on;  // 1 "ZAPNUTE", 0 "VYPNUTE"
  std::int16_t control_mode;    // 1 both human, 2 green computer, 3 blue computer, 4 demo
  std::int16_t tick_delay;      // ms per tick, set whenever the menu draws the speed row
};

void set_default_settings(game_settings& settings);
// sound_on, slow_points_on: 1 becomes 0, anything else 1.
void toggle_setting(std::int16_t& field);
// arena_size (3), obstacle_level (4), speed_level (5), control_mode (4): +1, past `highest` to 1.
void cycle_setting(std::int16_t& field, std::int16_t highest);
// 60, 40, 20, 7, 1 ms for speed levels 1 to 5.
std::int16_t tick_delay_for(std::int16_t speed_level);

}  // namespace sk
