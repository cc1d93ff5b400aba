// SPDX-License-Identifier: GPL-2.0-or-later
// The records of a match: everything a match knows besides the screen itself.
#pragma once

#include <cstdint>

#include "rules/game_settings.h"

namespace sk {

struct player_state {
  std::int16_t x, y;                  // the head: the pixel moved into last
  std::int16_t heading;               // heading_up ... heading_left (match/heading.h)
  std::int16_t hit_probe;             // colour of the pixel entered at the last move
  std::int16_t next_probe;            // computer: one step ahead
  std::int16_t look_probe;            // computer: look_distance steps ahead
  std::int16_t left_probe;            // computer: beside the head, on its left
  std::int16_t slowed;                // 0 or 1
  std::int16_t slow_phase;            // 0 to 3; a slowed player moves when it is 0
  std::int16_t slow_budget;           // 0 to 1000
  std::int16_t far_watch, near_watch; // computer steering phase flags
  std::int16_t opening_turn_pending;  // the one random turn of the round is to come
  std::int16_t opening_ticks;         // ticks counted while it is pending
  std::int16_t evasion_count;         // evasive turns in the current watch phase
};

struct match_state {
  player_state green;
  player_state blue;
  std::int16_t green_score;
  std::int16_t blue_score;
  std::int16_t look_distance;  // shared by both computer players
  std::int16_t last_key;       // the last key byte read during play
};

enum class player_id { green, blue };

enum tick_result { tick_continue, tick_escape, tick_crash, tick_won };

constexpr std::int16_t green_colour = 2;
constexpr std::int16_t blue_colour = 3;
constexpr std::int16_t wall_colour = 15;
constexpr std::int16_t slowing_point_colour = 14;

// Trails, walls and obstacles end a round; every other colour is free.
constexpr bool is_blocking(std::int16_t colour) {
  return colour == green_colour || colour == blue_colour || colour == wall_colour;
}

inline player_state& player_of(match_state& match, player_id who) {
  return who == player_id::green ? match.green : match.blue;
}
inline player_id other(player_id who) {
  return who == player_id::green ? player_id::blue : player_id::green;
}

constexpr bool computer_steered(player_id who, std::int16_t control_mode) {
  return who == player_id::green ? (control_mode == mode_green_computer || control_mode == mode_demo)
                                 : (control_mode == mode_blue_computer || control_mode == mode_demo);
}

}  // namespace sk
