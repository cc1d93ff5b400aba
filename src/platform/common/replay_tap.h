// SPDX-License-Identifier: GPL-2.0-or-later
// Where the platform's answers to the game pass by the recorder and the player. With
// neither running each call is the backend's own, unchanged.
#pragma once

#include <cstdint>

#include "platform/common/replay_format.h"

namespace pc::replay {

// A backend's own keyboard and clock, as kbhit and getch would be without recording.
struct live_keyboard {
  int (*kbhit)();
  int (*getch)();
  std::uint64_t (*now_ms)();  // how long a getch waited is measured with this
};

// kbhit and getch of every backend: `return replay::kbhit(live);`. Recording: the live
// answer, kept. Playback: the recorded answer; live keys are read only for Escape.
int kbhit(const live_keyboard& live);
int getch(const live_keyboard& live);
// time() (shared random.cpp): the clock that seeds randomize.
long clock(long (*live)());
// initgraph (shared graphics.cpp), after the backend opened the page or failed to.
void display_opened(bool ok, int width, int height, int max_colour);
// The play log of the game (play_log.h) passes its calls on to these.
void match_begins(const match_settings& settings);
void round_begins();
void tick_ends(const sk::match_state& match);
void match_ends(int green_score, int blue_score);

// The ways out that skip exit handlers (Ctrl-Break's end, a fatal signal): the last run
// of polls and the end mark go to the file. Async-signal-safe; later calls do nothing.
void program_ends(end_reason reason);

}  // namespace pc::replay
