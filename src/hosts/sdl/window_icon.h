// SPDX-License-Identifier: GPL-2.0-or-later
// The window's icon: the same drawing as the desktop entry's icon files.
#pragma once

#include <SDL2/SDL_video.h>

namespace pc::sdl {

// When the window opens.
void set_window_icon(SDL_Window* window);

}  // namespace pc::sdl
