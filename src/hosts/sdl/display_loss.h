// SPDX-License-Identifier: GPL-2.0-or-later
// The display going away under the game: the X server ended, the connection cut, the
// window killed or destroyed by another client. The program then ends within a second:
// one line naming the display that was lost, the terminal given back, exit code 1, and
// no exit handlers, which would only talk to the dead connection again.
#pragma once

#include <SDL2/SDL.h>

namespace pc::sdl {

// video.cpp: before the video starts, so that SDL keeps this handler as the one beneath
// its own and sets it again when it closes its connections. SDL wakes its event wait by
// sending the window an event, from whichever thread queued one, on a connection of its
// own; the server may take that request after the game has closed the window, and the
// error comes when SDL closes that connection. It woke nothing: no reason to exit.
void guard_late_wakeups();
// video.cpp: once the window is up. Takes the display's error handlers and watches the
// window's own events for its destruction. A window of another kind of display (not
// X11) is left to SDL.
void watch_display(SDL_Window* window);
// video.cpp: before the game destroys its window itself.
void unwatch_display();

}  // namespace pc::sdl
