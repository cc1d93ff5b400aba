// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder and the player at the PC's tap point (pc/tap_point.h): each answer the
// PC gives the game passes by them. With neither running each call is the host's own,
// unchanged.
#pragma once

#include <cstdint>

#include "pc/tap_point.h"
#include "replay/format.h"

namespace replay {

using live_keyboard = pc::tap::live_keyboard;

// Installs the functions below at the tap point. Done once before main (and again by
// start_recording and start_playback, which need it); later calls change nothing.
void attach();

// kbhit and getch of the tap point. Recording: the live answer, kept. Playback: the
// recorded answer; live keys are read only for Escape.
int kbhit(const live_keyboard& live);
int getch(const live_keyboard& live);
// time() (the PC's random.cpp): the clock that seeds randomize.
long clock(long (*live)());
// initgraph (the PC's graphics.cpp), after the backend opened the page or failed to.
void display_opened(bool ok, int width, int height, int max_colour);
// The play log of the game (pc/play_log.h) passes its calls on to these.
void match_begins(const match_settings& settings);
void round_begins();
void tick_ends(const sk::match_state& match);
void match_ends(int green_score, int blue_score);

// delay of every host (through the tap point): the wait in progress, for the end mark.
void wait_begins(std::uint64_t (*now_ms)());
void wait_ends();
// delay of every host: how long its wait lasts (a watched playback's speed), and the
// game's time counted; whether the tones sound; whether a playback plays its start
// again unseen (pc/tap_point.h).
std::uint64_t wait_us(std::uint16_t ms);
bool tones_heard();
bool playing_unseen();

// The ways out that skip exit handlers (Ctrl-Break's end, a fatal signal): the last run
// of polls, the state hash and the end mark go to the file. Async-signal-safe; later
// calls do nothing. A playback's normal end (end_reason::exit) is checked against the
// recording's.
void program_ends(end_reason reason);
// Just before the game's Ctrl-Break handler runs: the state the break's end mark keeps.
void break_begins();

// The exit status when the window is closed: that of the playback shown (2 after one
// that failed), else 0.
int exit_status_at_close();
void set_exit_status_at_close(int status);

}  // namespace replay
