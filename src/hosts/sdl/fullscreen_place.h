// SPDX-License-Identifier: GPL-2.0-or-later
// Full screen on an X server without a window manager: nobody acts on the window's
// request, so the window is put over the whole display (and back) here. Called by the
// window's opening and by Alt+Enter after each switch; nothing where a window manager
// runs, or where there is no X server.
#pragma once

#include <SDL2/SDL_video.h>

namespace pc::sdl {

void place_fullscreen_without_wm(SDL_Window* window, bool full);

}  // namespace pc::sdl
