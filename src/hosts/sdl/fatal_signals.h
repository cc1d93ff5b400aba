// SPDX-License-Identifier: GPL-2.0-or-later
// Every signal that ends the program gives the terminal back first, then the program
// dies of that same signal, so the exit status, a core dump and the sanitizers' reports
// stay what they would have been.
#pragma once

namespace pc::sdl {

// Once, from services_start. Signals that someone set to be ignored (nohup) stay
// ignored; a crash signal that already has a handler (a sanitizer's) keeps it, called
// after the terminal is given back.
void install_fatal_signal_handlers();

}  // namespace pc::sdl
