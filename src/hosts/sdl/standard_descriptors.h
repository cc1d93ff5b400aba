// SPDX-License-Identifier: GPL-2.0-or-later
// Standard input, output and error that arrive closed.
#pragma once

namespace pc::sdl {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that no file or
// socket opened later (the display's connection, the sound server's) takes its number
// and receives what was meant for the console. Output ones are opened read-only, so
// writing to them still fails. Runs before main (services.cpp).
void open_missing_standard_descriptors();

}  // namespace pc::sdl
