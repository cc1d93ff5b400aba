// SPDX-License-Identifier: GPL-2.0-or-later
// The tap point: where the PC's answers to the game (kbhit and getch, the clock that
// seeds randomize, the display's opening) and the game's play log pass by whatever
// watches them. The recorder and the player (src/replay) install themselves here; the
// PC knows nothing of them. With nothing installed each call is the host's own.
#pragma once

#include <cstdint>

#include "pc/play_log.h"

namespace pc::tap {

// A host's own keyboard and clock, as kbhit and getch would be with nothing installed.
struct live_keyboard {
  int (*kbhit)();
  int (*getch)();
  std::uint64_t (*now_ms)();  // how long a getch waited is measured with this
};

// The ways a program ends: exit, and those that skip the exit handlers.
enum class program_end { exit, ctrl_break, signal, window_closed, display_lost };

// What is installed: every entry set.
struct hooks {
  int (*kbhit)(const live_keyboard& live);
  int (*getch)(const live_keyboard& live);
  long (*clock)(long (*live)());
  void (*display_opened)(bool ok, int width, int height, int max_colour);
  void (*match_begins)(const match_settings& settings);
  void (*round_begins)();
  void (*tick_ends)(const sk::match_state& match);
  void (*match_ends)(int green_score, int blue_score);
  void (*program_ends)(program_end how);  // async-signal-safe
  void (*reset)();
  void (*wait_begins)(std::uint64_t (*now_ms)());  // async-signal-safe reads of what it keeps
  void (*wait_ends)();
  void (*break_begins)();
  int (*exit_status_at_close)();
  std::uint64_t (*wait_us)(std::uint16_t ms);
  bool (*tones_heard)();
  bool (*playing_unseen)();
};

// Replay, before the game runs; `h` lives as long as the program.
void install(const hooks* h);

// kbhit and getch of every host that records: `return tap::kbhit(live);`.
int kbhit(const live_keyboard& live);
int getch(const live_keyboard& live);
// time() (random.cpp): the clock that seeds randomize.
long clock(long (*live)());
// initgraph (graphics.cpp), after the host opened the page or failed to.
void display_opened(bool ok, int width, int height, int max_colour);
// Ctrl-Break's end, a fatal signal, the close button, exit: the last of a recording
// goes out. Async-signal-safe.
void program_ends(program_end how);
// delay of every host, as its wait begins and ends: a recording's end mark says in
// which wait the program ended and how far into it (`now_ms` is the host's clock, read
// in a signal handler too); a playback stops in that same wait.
void wait_begins(std::uint64_t (*now_ms)());
void wait_ends();
// delay of every host, after wait_begins: how long a wait of `ms` lasts, in microseconds
// of the host's clock. ms * 1000, except while a playback is watched faster or slower
// (0: not waited at all, a seek or as fast as it goes). The headless host, whose clock
// is the game's own time, asks too: that is how a playback counts the game's time.
std::uint64_t wait_us(std::uint16_t ms);
// The speaker of a host that sounds: false while a playback is watched at another pace
// than its own (the tones are then kept back; the speaker's state still changes).
bool tones_heard();
// The console before the display opens: true while a playback plays its start again
// to reach a point behind it (what the console showed then stands already).
bool playing_unseen();
// Every host, just before it runs the game's Ctrl-Break handler: a break's end mark
// keeps the state as it was here (the handler's own screen is not played back).
void break_begins();
// The exit status when the window is closed: that of the playback shown (2 after one
// that failed), else 0.
int exit_status_at_close();
// The headless host's reset between tests: whatever is installed starts afresh.
void reset();

}  // namespace pc::tap
