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
// delay of every backend, as it begins and ends its wait: a recording's end mark says
// in which wait the program ended and how far into it (`now_ms` is the backend's clock,
// read in a signal handler too); a playback stops in that same wait.
void wait_begins(std::uint64_t (*now_ms)());
void wait_ends();
// initgraph (shared graphics.cpp), after the backend opened the page or failed to.
void display_opened(bool ok, int width, int height, int max_colour);
// The play log of the game (play_log.h) passes its calls on to these.
void match_begins(const match_settings& settings);
void round_begins();
void tick_ends(const sk::match_state& match);
void match_ends(int green_score, int blue_score);

// The ways out that skip exit handlers (Ctrl-Break's end, a fatal signal): the last run
// of polls and the end mark go to the file. Async-signal-safe; later calls do nothing.
// A playback's normal end (end_reason::exit) is checked against the recording's.
void program_ends(end_reason reason);

// Every backend, just before it runs the game's Ctrl-Break handler: the end mark of a
// break keeps the state as it was here (the handler's own screen is not played back).
void break_begins();

// The exit status when the window is closed: that of the playback shown (2 after one
// that failed), else 0.
int exit_status_at_close();
void set_exit_status_at_close(int status);

}  // namespace pc::replay
