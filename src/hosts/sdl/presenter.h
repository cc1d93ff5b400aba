// SPDX-License-Identifier: GPL-2.0-or-later
// The thread that owns the window's surface and hands frames to the display server, so
// that the game's thread never waits on the server: a server busy with another client
// (a screenshot of the whole screen, a screen recorder) holds up this thread, never a
// tick. The game's thread hands over a frame (painting.cpp, text_view.cpp) and goes on;
// the presenter shows it at the time it is due. A frame it could not show in time,
// because it was still handing over the last one, is merged into the next: skipped,
// never waited for.
#pragma once

#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>

#include "pc/page_changes.h"
#include "pc/screen_memory.h"

namespace pc::sdl {

using picture_row = std::uint8_t[pc::detail::max_width];

// The game's thread, once the window is open and its surface can be had; and before the
// window or the video goes.
void presenter_start(SDL_Window* window);
void presenter_stop();

// The game's thread: rows of `pixels` (palette indices, 640 wide, `height` rows) changed
// within `rects` since the last frame handed over; or, with `whole`, the window is to be
// painted anew (a new size or surface, a picture of another height). Shown at
// `show_at_us` on the game's clock, or at once when that has passed. Copies what it
// needs and returns: the pixels are the caller's again at once.
void hand_over(const picture_row* pixels, int height, const pc::detail::page_rect* rects, int count, bool whole,
               std::uint64_t show_at_us);

// The game's thread: a frame still waiting for its time is shown at `show_at_us` at the
// latest (after a key: its effect at once, not on the beat); false when none waits.
bool presenter_hurry(std::uint64_t show_at_us);

// For the tests: returns once every frame handed over is in the window's surface and
// handed to the server (false after `timeout_ms` without).
bool presenter_settle(int timeout_ms = 5000);

// For the benchmarks: each frame shown, when it was due, when the presenter began to
// hand it to the server and when the server had it (the game's clock), the oldest
// first; as many as were kept since the last call (the newest 4096).
struct shown_frame {
  std::uint64_t due_us;
  std::uint64_t began_us;
  std::uint64_t shown_us;
};
std::size_t take_shown_frames(shown_frame* out, std::size_t max);
struct presenter_counts {
  std::uint64_t handed = 0;  // frames the game handed over
  std::uint64_t shown = 0;   // frames the presenter showed
  std::uint64_t merged = 0;  // handed over while an earlier one was still waiting or being shown
};
presenter_counts presenter_statistics();

}  // namespace pc::sdl
