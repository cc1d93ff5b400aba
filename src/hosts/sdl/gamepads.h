// SPDX-License-Identifier: GPL-2.0-or-later
// Gamepads through SDL's game controller layer: each press becomes the key its button
// stands for (common/pad_keys.h), put into the keyboard buffer when the event comes.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace pc::sdl {

// The window opened / closed: start or stop listening for pads. Pads already plugged in
// come as events after the start. No pad, or no way to read pads: nothing at all.
void gamepads_open();
void gamepads_close();

// From the window's event handling, for every event: true when it was a pad's (taken).
// The first pad connected plays green, the second blue; a third waits for a free place.
bool gamepad_takes(const SDL_Event& e);

// Each look at the window's events: whether SDL's event pump must run now, to read the
// pads (while one is plugged in) or to look for one that has just come
// (pad_arrivals.h); and when a wait must wake to look again (else UINT64_MAX).
bool gamepads_polled(std::uint64_t now_us);
std::uint64_t gamepads_next_look(std::uint64_t now_us);

}  // namespace pc::sdl
