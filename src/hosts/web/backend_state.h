// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the web backend: what its services share. Not for the rest of the program.
#pragma once

#include "pc/breaks.h"
#include "pc/key_buffer.h"
#include "pc/pace.h"

namespace pc::web {

struct keyboard_state {
  pc::detail::key_buffer keys;
  pc::detail::typematic repeat;
  bool break_pending = false;
};
keyboard_state& keyboard();

// timing.cpp: the game's pace and its own clock (performance.now's time, in ms). The
// game's time stands still while it works between two waits, as the work of a tick takes
// microseconds: two speaker changes made one after the other fall on the same sample.
pc::detail::pace& game_pace();
double now_ms();
double game_now_ms();
// A wait ended (delay, or getch's wait for a key): the game's time is taken from here.
void game_resumed();

// services.cpp: the end of the program.
[[noreturn]] void end_program(int code);

// page_session.cpp: the session's start before the game (the player's own way, then a
// recording made or played), and its end (the recording's end mark, a playback's result).
void session_begins();
void session_ends(int code);

// speaker.cpp: the audio stream has (re)started; the speaker's state goes to it anew.
void audio_stream_started(int rate);
// The speaker silent during a pause (held), then sounding as the game left it.
void speaker_hold(bool held);

// pause.cpp: the Pause key's pause. A paused game stays inside its wait.
bool pause_on();
void pause_start(bool page_hidden);
void pause_end();
// Every wait of the game: sk_js_wait, and then, if a pause began meanwhile, on until it
// ends. Returns how long the pause held the game (ms), which a delay adds to its end.
double wait_for(double deadline_ms, int until_key);

}  // namespace pc::web
