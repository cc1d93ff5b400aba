// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and the ways out of the SDL backend.
#pragma once

#include "pc/breaks.h"

namespace pc::sdl {

// Once, from whichever service comes first: job control, the terminal, the timer slack,
// the signal handlers and the clean-up at exit.
void services_start();
// Everything the program changed, put back: terminal, audio, SDL. Idempotent.
void services_finish();

// The keyboard's side of the breaks: SIGINT seen since the last call (Ctrl+C on the
// terminal) or a break asked for by request_break. The handler itself is the PC's
// (pc/break_runner.h).
bool take_sigint();
// Ends the program as a break would, at the next keyboard poll: the console's reader has
// gone (terminal.cpp). Async-signal-safe.
void request_break();
// keyboard.cpp: a break seen but not yet handled (getch woke up for it) runs the
// handler now, as kbhit would.
void run_pending_break();
// The handler said 0, or there is no window left to go on with: end at once, exit code
// 0, no exit handlers, as DOS ended a program on Ctrl-Break.
[[noreturn]] void end_by_break();
// The window's close button: the program ends here and now, exit code 0, with no break
// message, no further tone or pause, the sound cut off and the terminal restored.
[[noreturn]] void end_by_window_close();

}  // namespace pc::sdl
