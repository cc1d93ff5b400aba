// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the SDL backend's window: what opening the video, reading its events and
// painting the page share. Not for the rest of the backend.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "pc/screen_memory.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {

constexpr std::uint64_t default_frame_us = 16667;
constexpr int max_view = 8192;

struct window_state {
  SDL_Window* window = nullptr;
  // The presenter's (presenter.cpp), once it runs; others read them only after
  // presenter_settle: the window's surface, renewed after every size change, where the
  // page shows in it, and the palette in the surface's pixel format.
  SDL_Surface* surface = nullptr;
  view_rect view{0, 0, 0, 0};
  std::uint32_t mapped[16] = {};
  int height = 480;
  std::uint64_t frame_us = default_frame_us;  // the display's refresh period
  std::uint64_t last_present_us = 0;          // the last frame handed over
  std::uint64_t last_pump_us = 0;
  bool redraw = true;  // the window needs painting anew even if the page did not change
  int windowed_w = 0, windowed_h = 0;
  bool video_started = false;
  char reason[256] = {};
};
extern window_state win;
extern input_state in;

// window_events.cpp: handles what SDL's queue holds (without reading the display's
// connection) and runs the typematic repeat; one event alone.
void take_window_events(std::uint64_t now);
void handle_window_event(const SDL_Event& e, std::uint64_t now);

// painting.cpp: something to show (the page changed, or the window needs painting anew),
// and a frame of what changed, handed to the presenter to show at `show_at` (game time).
bool frame_pending();
void present(std::uint64_t now, std::uint64_t show_at);

// video.cpp: the window, opened once (by the console or by initgraph); false with a
// one-line reason when there is none to be had. And after a size change from outside:
// no smaller than the minimum, where no window manager kept it so.
bool open_window(const char*& reason);
void keep_minimum_size();

}  // namespace pc::sdl
