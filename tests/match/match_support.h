// SPDX-License-Identifier: GPL-2.0-or-later
// Small helpers for the match tests: quiet settings, players placed by hand, and a
// round played the way the screen flow plays it.
#pragma once

#include <cstdint>
#include <string>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "support/headless_fixture.h"

namespace match_support {

constexpr int up = 72, down = 80, left = 75, right = 77, escape = 27;

// Sound off, no obstacles, no slowing points: nothing random disturbs the arena.
inline sk::game_settings quiet(std::int16_t arena_size = 2, std::int16_t control_mode = 1) {
  sk::game_settings s{};
  s.sound_on = 0;
  s.arena_size = arena_size;
  s.obstacle_level = 1;
  s.speed_level = 3;
  s.slow_points_on = 0;
  s.control_mode = control_mode;
  s.tick_delay = 20;
  return s;
}

inline void place(sk::player_state& p, int x, int y, int heading) {
  p.x = static_cast<std::int16_t>(x);
  p.y = static_cast<std::int16_t>(y);
  p.heading = static_cast<std::int16_t>(heading);
}

// A round on a black screen with no walls: only what the test draws is in the way.
inline void open_round(sk::match_state& m, const sk::game_settings& s) {
  pc::cleardevice();
  sk::reset_round_state(m, s);
}

// The flow's round entry: clear, set up.
inline void enter_round(sk::match_state& m, const sk::game_settings& s) {
  pc::cleardevice();
  sk::setup_round(m, s);
}

// A text cell of row 25, where the scores are written, as hex pixels.
inline std::string score_cell(int column, int height) {
  const int cell_h = height == 480 ? 16 : 14;
  const int x = 8 * (column - 1), y = cell_h * 24;
  return support::page_hex(x, y, x + 7, y + cell_h - 1);
}

// The same cell with `digit` written alone on a cleared screen.
inline std::string digit_alone(int column, int digit, int height) {
  pc::cleardevice();
  pc::gotoxy(column, 25);
  pc::printf("%d", digit);
  return score_cell(column, height);
}

}  // namespace match_support
