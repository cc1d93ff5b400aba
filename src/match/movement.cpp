// SPDX-License-Identifier: GPL-2.0-or-later
// Movement, collision and scoring. The screen is the arena's only model: what a player
// ran into is the colour read back from the pixel it moved into.
#include "match/movement.h"

#include "match/end_screens.h"
#include "rules/heading.h"
#include "pc/graphics.h"
#include "sound/tones.h"

namespace sk {

namespace {

constexpr std::int16_t slow_budget_at_pickup = 1000;
constexpr std::int16_t slow_cycle = 4;

std::int16_t colour_at(int x, int y) { return static_cast<std::int16_t>(pc::getpixel(x, y)); }

void make_move(player_state& player, bool is_computer_steered, std::int16_t look_distance) {
  const step s = heading_step(player.heading);
  const int tx = player.x + s.dx;
  const int ty = player.y + s.dy;
  // Read before any head of this tick is drawn: neither player sees the other's move.
  player.hit_probe = colour_at(tx, ty);
  player.x = static_cast<std::int16_t>(tx);
  player.y = static_cast<std::int16_t>(ty);
  if (is_computer_steered) read_probes(player, look_distance);
}

// true when the round is over.
bool test_player(const game_settings& settings, match_state& match, player_id who) {
  const std::int16_t probe = player_of(match, who).hit_probe;
  if (is_blocking(probe)) {
    score_crash(settings, match, who);
    return true;
  }
  if (probe == slowing_point_colour) pick_up_slowing_point(match, who);
  return false;
}

}  // namespace

void move_player(player_state& player, bool is_computer_steered, std::int16_t look_distance) {
  if (player.slowed == 0) {
    make_move(player, is_computer_steered, look_distance);
    return;
  }
  // A player that stands still keeps hit_probe and its probes from its last move.
  if (player.slow_phase == 0) make_move(player, is_computer_steered, look_distance);
  advance_slow_down(player);
}

void read_probes(player_state& player, std::int16_t look_distance) {
  const int x = player.x, y = player.y, l = look_distance;
  switch (player.heading) {
    case heading_up:
      player.next_probe = colour_at(x, y - 1);
      player.look_probe = colour_at(x, y - l);
      player.left_probe = colour_at(x - 1, y);
      break;
    case heading_right:
      player.next_probe = colour_at(x + 1, y);
      player.look_probe = colour_at(x + l, y);
      player.left_probe = colour_at(x, y - 1);
      break;
    case heading_down:
      player.next_probe = colour_at(x, y + 1);
      player.look_probe = colour_at(x, y + l);
      player.left_probe = colour_at(x + 1, y);
      break;
    default:  // heading_left
      player.next_probe = colour_at(x - 1, y);
      player.look_probe = colour_at(x - l, y);
      player.left_probe = colour_at(x, y + 1);
      break;
  }
}

void advance_slow_down(player_state& player) {
  player.slow_phase = static_cast<std::int16_t>(player.slow_phase + 1);
  player.slow_budget = static_cast<std::int16_t>(player.slow_budget - 1);
  if (player.slow_phase >= slow_cycle) {
    player.slow_phase = 0;
    // The moving tick costs one more: 5 per cycle, so 1000 lasts 800 ticks.
    player.slow_budget = static_cast<std::int16_t>(player.slow_budget - 1);
  }
  if (player.slow_budget <= 0) {
    player.slowed = 0;
    player.slow_phase = 0;
  }
}

bool settle_heads(const game_settings& settings, match_state& match) {
  pc::putpixel(match.blue.x, match.blue.y, blue_colour);
  // Green is tested first: when both crash, only green's crash counts.
  if (test_player(settings, match, player_id::green)) return true;
  pc::putpixel(match.green.x, match.green.y, green_colour);
  return test_player(settings, match, player_id::blue);
}

void score_crash(const game_settings& settings, match_state& match, player_id crashed) {
  // zvuk is only called with sound on, so with sound off its time does not pass.
  if (settings.sound_on == 1) zvuk();
  if (crashed == player_id::green) {
    match.blue_score = static_cast<std::int16_t>(match.blue_score + 1);
  } else {
    match.green_score = static_cast<std::int16_t>(match.green_score + 1);
  }
  show_crash_message(crashed);
}

void pick_up_slowing_point(match_state& match, player_id picker) {
  player_state& opponent = player_of(match, other(picker));
  // A pickup while the opponent is slowed starts its slow-down afresh.
  opponent.slowed = 1;
  opponent.slow_phase = 1;
  opponent.slow_budget = slow_budget_at_pickup;
  player_state& self = player_of(match, picker);
  // The picker's own budget is left as it was; it means nothing while not slowed.
  self.slowed = 0;
  self.slow_phase = 0;
}

}  // namespace sk
