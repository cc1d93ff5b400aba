// SPDX-License-Identifier: GPL-2.0-or-later
// The computer's three rules. They see only the probes its last step read; no pixel is
// read here, so a slowing point (colour 14) is open road to them.
#include "control/computer_steering.h"

#include "rules/heading.h"
#include "pc/random.h"

namespace sk {

namespace {

constexpr std::int16_t far_turns_left = 4;    // far evasions 1 to 3 turn left
constexpr std::int16_t far_last = 7;          // past the seventh the near phase begins
constexpr std::int16_t near_turns_left = 10;  // near evasions 1 to 9 turn left
constexpr std::int16_t near_last = 20;        // past the twentieth the count starts again

void bump(std::int16_t& count) { count = static_cast<std::int16_t>(count + 1); }

}  // namespace

void steer_by_computer(player_id who, match_state& match, const game_settings& settings) {
  player_state& player = player_of(match, who);
  apply_watch_rule(player, match);
  apply_next_step_rule(player);
  // The green player waits ten ticks longer in the demonstration, so the two don't turn
  // at once.
  const bool green_in_demo = who == player_id::green && settings.control_mode == mode_demo;
  apply_opening_rule(player, static_cast<std::int16_t>(green_in_demo ? 110 : 100));
}

void apply_watch_rule(player_state& player, match_state& match) {
  // Between the steps of a slowed player the probes are stale: decide only when it steps.
  if (player.slow_phase != 0 || !is_blocking(player.look_probe)) return;
  if (player.far_watch != 0) {
    bump(player.evasion_count);
    if (player.evasion_count < far_turns_left) {
      turn_left(player.heading);
    } else {
      // look_distance is one value for both players: in the demonstration the other
      // player's rules overwrite it too.
      match.look_distance = 20;
      turn_right(player.heading);
      if (player.evasion_count > far_last) {
        player.evasion_count = 0;
        player.far_watch = 0;
        match.look_distance = 4;
      }
    }
  } else if (player.near_watch != 0) {
    match.look_distance = 4;
    bump(player.evasion_count);
    if (player.evasion_count < near_turns_left) {
      turn_left(player.heading);
    } else {
      match.look_distance = 2;
      turn_right(player.heading);
      if (player.evasion_count > near_last) player.evasion_count = 0;
    }
  }
}

void apply_next_step_rule(player_state& player) {
  if (player.slow_phase != 0 || !is_blocking(player.next_probe)) return;
  // Once the next pixel was blocked the watch phases are over for the round; the count
  // and the look distance stay as they were.
  player.far_watch = 0;
  player.near_watch = 0;
  // left_probe lies on the left of the last step's direction, even when the watch rule
  // has already turned the player in this tick: the turns simply add up.
  if (is_blocking(player.left_probe)) {
    turn_right(player.heading);
  } else {
    turn_left(player.heading);
  }
}

void apply_opening_rule(player_state& player, std::int16_t threshold) {
  // Blind and regardless of slow_phase: it may come in a tick in which the player stands.
  if (player.opening_turn_pending == 0 || player.opening_ticks <= threshold) return;
  player.opening_turn_pending = 0;
  player.opening_ticks = 0;
  if (pc::random(20) >= 10) {
    turn_right(player.heading);
  } else {
    turn_left(player.heading);
  }
}

}  // namespace sk
