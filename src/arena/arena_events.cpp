// SPDX-License-Identifier: GPL-2.0-or-later
// Obstacles and slowing points. They live only as pixels: nothing here is kept between
// ticks, and the next round's cleared screen wipes them.
#include "arena/arena_events.h"

#include "rules/match_state.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "rules/layout.h"

namespace sk {

namespace {

constexpr std::int16_t obstacle_colour = wall_colour;  // clubs block like walls
constexpr int roll_hits_below = 10;

// random(n) for an obstacle at each obstacle_level; level 1 never rolls.
int obstacle_odds(std::int16_t obstacle_level) {
  switch (obstacle_level) {
    case 2: return 1200;
    case 3: return 600;
    default: return 200;
  }
}

}  // namespace

void roll_arena_events(const game_settings& settings) {
  roll_obstacle(settings);
  roll_slowing_point(settings);
}

void roll_obstacle(const game_settings& settings) {
  if (settings.obstacle_level == 1) return;
  // The place is drawn every tick, also in the many ticks that bring nothing.
  const spawn_point at = pick_spawn_point(settings.arena_size);
  const auto roll = static_cast<std::int16_t>(pc::random(obstacle_odds(settings.obstacle_level)));
  if (roll >= roll_hits_below) return;
  pc::setcolor(obstacle_colour);
  // Text size 1 is left in force by the scoreboard; only the club's set pixels turn white,
  // so at 640 x 350 a club low in the small arena may lie on the bottom wall unharmed.
  pc::outtextxy(at.x, at.y, "\x05");
}

void roll_slowing_point(const game_settings& settings) {
  if (settings.slow_points_on != 1) return;
  const spawn_point at = pick_spawn_point(settings.arena_size);
  const auto roll = static_cast<std::int16_t>(pc::random(800));
  if (roll >= roll_hits_below) return;
  // Replaces whatever lies there, so it can open a one-pixel gap in a trail or a club.
  pc::putpixel(at.x, at.y, slowing_point_colour);
}

spawn_point pick_spawn_point(std::int16_t arena_size) {
  int x_base, x_span, y_base, y_span;
  switch (arena_size) {
    case 3: x_base = 3 * unit_x; x_span = 101 * unit_x; y_base = 4 * unit_y; y_span = 87 * unit_y; break;
    case 2: x_base = 19 * unit_x; x_span = 66 * unit_x; y_base = 28 * unit_y; y_span = 37 * unit_y; break;
    default: x_base = 26 * unit_x; x_span = 52 * unit_x; y_base = 40 * unit_y; y_span = 15 * unit_y; break;
  }
  // Two separate statements: x takes the first number, y the second.
  const int x = x_base + pc::rand() % x_span;
  const int y = y_base + pc::rand() % y_span;
  return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
}

}  // namespace sk
