// SPDX-License-Identifier: GPL-2.0-or-later
// What the game tells the platform about its matches, so that a recording can keep
// each match's settings and outcome, check the game's state as it goes, and a playback
// can report them. The calls change nothing in play: no pixel, no tone, no pause.
#pragma once

// The match's records belong to the game (rules/match_state.h); the PC only passes
// them on to what is installed at its tap point.
namespace sk {
struct match_state;
}

namespace pc {

// The settings a match is played with, as the menu left them.
struct match_settings {
  int sound_on;
  int arena_size;
  int obstacle_level;
  int speed_level;
  int slow_points_on;
  int control_mode;
  int tick_delay;
};

// The flow, when space in the menu starts a match, before its first round is set up.
void match_begins(const match_settings& settings);
// The flow, as a round is set up, before the arena is cleared for it.
void round_begins();
// The tick loop, after every tick that ran, whatever it ended in: the match's records
// as that tick left them.
void tick_ends(const sk::match_state& match);
// The flow, when a match is over: won (a score of 5) or left with Escape.
void match_ends(int green_score, int blue_score);

}  // namespace pc
