// SPDX-License-Identifier: GPL-2.0-or-later
// The window that shows the graphics page, and the parts of the SDL backend that the
// waits share.
#pragma once

#include "platform/common/view_box.h"
#include "platform/sdl/keys.h"

#include <cstdint>

namespace pc::sdl {

using pc::detail::view_rect;
using pc::detail::fit_screen;
using pc::detail::ega_rgb;

// Page height for the value of SK_SCREEN: 350 for "640x350", else 480.
int screen_height_from_env(const char* value);

// Initial window scale: the largest whole multiple of 640 x 480 that fits, at least 1.
int initial_scale(int usable_w, int usable_h);
// The scale the window opens at: the one asked for (--scale), else initial_scale.
int window_scale(int asked_scale, int usable_w, int usable_h);

// The smallest window: one whole multiple of the page, so that every pixel of it shows
// (a smaller box would drop whole columns, and a one-pixel trail with them). The
// 350-row page fills the same 4:3 box as the 480-row one, so it needs the same.
constexpr int min_window_w = 640;
constexpr int min_window_h = 480;
bool below_minimum(int w, int h);

// What the keyboard and the window have to say to the waits.
struct input_state {
  key_buffer keys;
  typematic repeat;
  bool break_pending = false;  // Ctrl-Break, Ctrl+C, SIGINT or a closed window
  bool window_closed = false;
};
input_state& input();

// Microseconds of the game's clock (game_clock.h): monotonic, still while the game is stopped.
std::uint64_t now_us();

// For the waits: read events (keys, window), run the typematic repeat, and show the page
// when a frame is due. `overdue_only`: show only when frames were missed for a while
// (kbhit in a loop that never waits).
void window_service(std::uint64_t now, bool overdue_only);
bool window_open();
// Waits for an event up to `timeout_ms` and handles it (getch's idle wait).
void window_wait(int timeout_ms);
// When the next thing is due in the window (a frame, a key repeat), from `now`.
std::uint64_t window_next_due(std::uint64_t now);

}  // namespace pc::sdl
