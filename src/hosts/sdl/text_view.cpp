// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/text_view.h"

#include "hosts/sdl/window_state.h"
#include "hosts/sdl/presenter.h"

namespace pc::sdl {
namespace {

struct text_view_state {
  bool shown = false;
  bool changed = true;
  int cursor_phase = -1;  // as last painted: 1 on, 0 off, -1 never painted
};
text_view_state view;
// Apart from the state, whose first values are not all zero: the pixels then live in
// zero-filled memory rather than in the program file.
text_pixels view_pixels;

}  // namespace

void show_text_view() {
  view.shown = true;
  view.changed = true;
  win.redraw = true;
  win.last_present_us = 0;  // at the next service, not a frame later
}

void show_graphics_view() {
  view.shown = false;
  win.redraw = true;
}

bool text_view_shown() { return view.shown; }

void text_view_changed() { view.changed = true; }

bool text_view_pending(std::uint64_t now_us) {
  return view.changed || (cursor_shown_at(now_us) ? 1 : 0) != view.cursor_phase;
}

std::uint64_t text_view_next_blink(std::uint64_t now_us) { return pc::detail::cursor_next_blink(now_us); }

void present_text(std::uint64_t now, std::uint64_t show_at) {
  win.last_present_us = now;
  // The cursor as it stands when the frame is shown.
  const int phase = cursor_shown_at(show_at > now ? show_at : now) ? 1 : 0;
  if (!win.redraw && !view.changed && phase == view.cursor_phase) return;
  pc::detail::render_text_screen(pc::detail::text(), phase == 1, view_pixels);
  view.changed = false;
  view.cursor_phase = phase;
  hand_over(view_pixels, text_pixels_h, nullptr, 0, true, show_at);
  win.redraw = false;
}

}  // namespace pc::sdl
