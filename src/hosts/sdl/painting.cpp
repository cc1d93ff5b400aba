// SPDX-License-Identifier: GPL-2.0-or-later
// A frame of the graphics page: what changed since the last one, handed to the presenter
// (presenter.h), which scales it into the window and shows it at its time. The game's
// thread only copies the changed rectangles: a tick changes a few pixels.
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"
#include "hosts/sdl/presenter.h"

#include "pc/page_changes.h"

namespace pc::sdl {

bool frame_pending() {
  if (win.redraw) return true;
  // With the window as the text console: the text screen and its blinking cursor.
  if (text_view_shown()) return text_view_pending(now_us());
  return pc::detail::page_changed();
}

void present(std::uint64_t now, std::uint64_t show_at) {
  if (text_view_shown()) return present_text(now, show_at);  // the window is the console, in text mode
  win.last_present_us = now;  // a frame's turn, taken even when nothing changed
  const auto& page = pc::detail::page();
  const pc::detail::page_changes& changed = pc::detail::changes_to_show();
  hand_over(page.pixels, win.height, changed.rects, changed.count, win.redraw, show_at);
  pc::detail::page_changes_shown();
  win.redraw = false;
}

}  // namespace pc::sdl
