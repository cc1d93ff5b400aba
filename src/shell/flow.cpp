// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/flow.h"

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/discard_waiting_keys.h"
#include "rules/game_settings.h"
#include "menu/menu_screen.h"
#include "pc/input_hint.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/play_log.h"
#include "shell/exit_sequence.h"
#include "shell/start_up.h"
#include "sound/tones.h"

namespace sk {

// Runs the whole program as a state machine: each pass of the loop does one state's work and names
// the next. settings and match live outside the loop, so choices made in the menu last from match
// to match and the scores from round to round. Starting and title are passed once, since no later
// state leads back to them, and leaving is the one state that returns.
int run_game() {
  game_settings settings{};
  match_state match{};
  flow_state state = flow_state::starting;

  for (;;) {
    switch (state) {
      case flow_state::starting:
        start_up(settings);
        state = flow_state::title;
        break;
      case flow_state::title:
        show_title();
        state = flow_state::menu_entry;
        break;
      case flow_state::menu_entry:
        // The only place the scores go back to 0: every match starts at 0 : 0.
        discard_waiting_keys();
        match.green_score = 0;
        match.blue_score = 0;
        match.last_key = 0;
        state = flow_state::menu;
        break;
      case flow_state::menu:
        if (run_menu(settings, match) == menu_outcome::start_match) {
          // Reported here and not at round_entry, which a match passes again after every crash.
          pc::match_begins({settings.sound_on, settings.arena_size, settings.obstacle_level, settings.speed_level,
                            settings.slow_points_on, settings.control_mode, settings.tick_delay});
          state = flow_state::round_entry;
        } else {
          state = flow_state::question;
        }
        break;
      case flow_state::question:
        if (ask_to_leave()) {
          state = flow_state::leaving;
        } else {
          // Staying goes through menu_entry, not straight to menu, so waiting keys are dropped and
          // the scores cleared again.
          rising_sweep(settings.sound_on);
          state = flow_state::menu_entry;
        }
        break;
      case flow_state::round_entry:
        pc::round_begins();
        pc::cleardevice();
        setup_round(match, settings);
        state = flow_state::playing;
        break;
      case flow_state::playing: {
        const tick_result result = play_round(settings, match);
        // A crash ends just the round, so the match is still open. Escape and a win both close it,
        // and this must come before menu_entry clears the scores.
        if (result != tick_crash) pc::match_ends(match.green_score, match.blue_score);
        switch (result) {
          case tick_escape: state = flow_state::menu_entry; break;
          // Back to round_entry, which leaves the scores alone: at 2 : 1 the next round starts at
          // 2 : 1.
          case tick_crash: state = flow_state::round_entry; break;
          case tick_won: state = flow_state::await_key; break;
          case tick_continue: break;  // play_round never gives it
        }
        break;
      }
      case flow_state::await_key:
        // Any key, Escape included; keys typed during the end screen end this wait at once.
        pc::hint_input(pc::input_for::elsewhere);
        pc::getch();
        state = flow_state::menu_entry;
        break;
      case flow_state::leaving:
        pc::hint_input(pc::input_for::elsewhere);
        run_exit_sequence(settings.sound_on);
        return 0;
    }
  }
}

}  // namespace sk
