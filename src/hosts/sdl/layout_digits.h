// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the player's layout types the number row's digits with Shift (as the Czech and
// French ones do): SDL gives the number row the digits' key codes on every layout, so
// the window's X server is asked. Called by the window's key events for a number row key
// pressed with Shift; false where there is no X server to ask.
#pragma once

#include <SDL2/SDL_video.h>

namespace pc::sdl {

bool layout_types_digits_with_shift(SDL_Window* window);

}  // namespace pc::sdl
