// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the web backend: what its services share. Not for the rest of the program.
#pragma once

#include "platform/breaks.h"
#include "platform/common/key_buffer.h"
#include "platform/web/pace.h"

namespace pc::web {

struct keyboard_state {
  pc::detail::key_buffer keys;
  pc::detail::typematic repeat;
  bool break_pending = false;
};
keyboard_state& keyboard();

// timing.cpp: the game's pace and its own clock (performance.now's time, in ms).
pace& game_pace();
double now_ms();
double game_now_ms();

// services.cpp: the handler the game installed, and the end of the program.
pc::break_handler installed_break_handler();
[[noreturn]] void end_program(int code);

// speaker.cpp: the audio stream has (re)started; the speaker's state goes to it anew.
void audio_stream_started(int rate);

}  // namespace pc::web
