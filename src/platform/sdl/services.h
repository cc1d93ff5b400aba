// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and the ways out of the SDL backend.
#pragma once

namespace pc::sdl {

// Once, from whichever service comes first: the terminal, the timer slack, the signal
// handlers and the clean-up at exit.
void services_start();
// Everything the program changed, put back: terminal, audio, SDL. Idempotent.
void services_finish();

}  // namespace pc::sdl
