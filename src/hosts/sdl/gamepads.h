// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through SDL's game controller layer: each press becomes the key its button
// stands for (common/pad_keys.h), put into the keyboard buffer when the event comes.
#pragma once

#include <SDL2/SDL_events.h>

namespace pc::sdl {

// The window opened / closed: start or stop listening for pads. Pads already plugged in
// come as events after the start. No pad, or no way to read pads: nothing at all.
void gamepads_open();
void gamepads_close();

// From the window's event handling, for every event: true when it was a pad's (taken).
// The first pad connected plays green, the second blue; a third waits for a free place.
bool gamepad_takes(const SDL_Event& e);

// Whether SDL's event pump must run at every look at the window's events, to read the
// pads: while one is plugged in.
bool gamepads_polled();

}  // namespace pc::sdl
