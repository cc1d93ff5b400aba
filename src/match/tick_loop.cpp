// SPDX-License-Identifier: GPL-2.0-or-later
// The loop that plays a round, and the fixed order of one tick.
#include "match/tick_loop.h"

#include "arena/arena_events.h"
#include "control/computer_steering.h"
#include "control/human_keys.h"
#include "match/end_screens.h"
#include "match/movement.h"
#include "pc/input_hint.h"
#include "pc/keyboard.h"
#include "pc/play_log.h"
#include "rules/winning_score.h"
#include "sound/tones.h"

namespace sk {

namespace {


void steer(const game_settings& settings, match_state& match) {
  switch (settings.control_mode) {
    case mode_green_computer:
      steer_by_keys(match, settings);
      steer_by_computer(player_id::green, match, settings);
      break;
    case mode_blue_computer:
      steer_by_keys(match, settings);
      steer_by_computer(player_id::blue, match, settings);
      break;
    case mode_demo:
      // One byte a tick and never the second one at once: an extended key reaches
      // last_key over two ticks. It only serves the Escape test.
      if (pc::kbhit() != 0) match.last_key = static_cast<std::int16_t>(pc::getch());
      steer_by_computer(player_id::green, match, settings);
      steer_by_computer(player_id::blue, match, settings);
      break;
    default:  // mode_both_human
      steer_by_keys(match, settings);
      break;
  }
}

void count_opening_tick(player_state& player) {
  if (player.opening_turn_pending == 1) player.opening_ticks = static_cast<std::int16_t>(player.opening_ticks + 1);
}

}  // namespace

tick_result play_round(const game_settings& settings, match_state& match) {
  pc::hint_input(pc::input_for::match);
  for (;;) {
    if (match.last_key == pc::key_escape) return tick_escape;
    const tick_result r = run_tick(settings, match);
    pc::tick_ends(match);
    if (r != tick_continue) return r;
  }
}

tick_result run_tick(const game_settings& settings, match_state& match) {
  steer(settings, match);

  // Blue moves first, then green; both only read, so both see the last tick's screen.
  move_player(match.blue, computer_steered(player_id::blue, settings.control_mode),
              match.look_distance);
  move_player(match.green, computer_steered(player_id::green, settings.control_mode),
              match.look_distance);

  tick_click(settings.sound_on, settings.tick_delay);

  // A crash ends the tick here, before the score test: the fifth point is noticed at
  // the end of the next round's first tick.
  if (settle_heads(settings, match)) return tick_crash;

  roll_arena_events(settings);

  if (match.green_score == winning_score) {
    show_match_winner(settings, player_id::green);
    return tick_won;
  }
  if (match.blue_score == winning_score) {
    show_match_winner(settings, player_id::blue);
    return tick_won;
  }

  count_opening_tick(match.green);
  count_opening_tick(match.blue);
  return tick_continue;
}

}  // namespace sk
