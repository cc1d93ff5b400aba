// SPDX-License-Identifier: GPL-2.0-or-later
// The Pause key, as on a PC: the game stops where it stands, the speaker falls silent and
// no time passes for the game until the next key, which is swallowed. Meanwhile the
// window goes on: it repaints, moves, goes full screen and can be closed.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

#include "pc/pause_keys.h"

namespace pc::sdl {

// What a key press means to the pause: the shared rule (common/pause_keys.h) for SDL's
// places and modifiers. Pure: for the tests.
using pc::detail::pause_key;
pause_key pause_key_kind(SDL_Scancode place, std::uint16_t mod, bool paused);

// From the window's event handling, first of all: true when the event was the pause's
// (the Pause key, which holds the game right here until the pause ends; or, while
// paused, the key that ends it). Ctrl+Pause is Ctrl-Break and not taken.
bool pause_takes(const SDL_Event& e);

// For other sources of keys (the pads): true when a pause was on and this key ended it,
// so the key is swallowed.
bool pause_ends_with_key();

// delay: while one of these lives, a pause moves `deadline` on by the time it lasted,
// so a delay in progress resumes with what it had left.
class pause_moves_deadline {
 public:
  explicit pause_moves_deadline(std::uint64_t& deadline);
  ~pause_moves_deadline();
  pause_moves_deadline(const pause_moves_deadline&) = delete;
  pause_moves_deadline& operator=(const pause_moves_deadline&) = delete;

 private:
  std::uint64_t* previous_;
};

}  // namespace pc::sdl
