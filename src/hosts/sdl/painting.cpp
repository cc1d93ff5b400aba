// SPDX-License-Identifier: GPL-2.0-or-later
// Painting the page into the window's surface: only the rectangles that changed since
// the last frame, each on its own, so that two heads far apart cost two small
// rectangles and not one box around both.
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"

#include "pc/page_changes.h"

#include <cstring>

namespace pc::sdl {

namespace {

// Which page column and row each pixel of the view shows (nearest neighbour). Apart
// from the window's record, whose start values would put them in the program file.
std::int16_t col_of[max_view];
std::int16_t row_of[max_view];

// First view pixel showing page index `s` of `n` across `d` view pixels.
int first_view(int s, int n, int d) { return (s * d + n - 1) / n; }

// Paints page rows y0..y1, columns x0..x1 into the surface; returns the view rectangle.
// Each page row is scaled into the first window row that shows it and copied to the
// others: at 4x that is a quarter of the lookups.
SDL_Rect paint(int x0, int x1, int y0, int y1) {
  const auto& page = pc::detail::page();
  const view_rect& v = win.view;
  if (y1 >= win.height) y1 = win.height - 1;
  const int dx0 = first_view(x0, pc::detail::max_width, v.w);
  const int dx1 = first_view(x1 + 1, pc::detail::max_width, v.w);  // one past
  const int dy0 = first_view(y0, win.height, v.h);
  const int dy1 = first_view(y1 + 1, win.height, v.h);
  if (dx1 <= dx0 || dy1 <= dy0) return SDL_Rect{0, 0, 0, 0};
  SDL_Surface* s = win.surface;
  const int bpp = s->format->BytesPerPixel;
  const auto row_bytes = static_cast<std::size_t>(dx1 - dx0) * static_cast<std::size_t>(bpp);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  auto* pixels = static_cast<std::uint8_t*>(s->pixels);
  const std::uint8_t* scaled = nullptr;  // the window row last scaled, and from which page row
  int scaled_from = -1;
  for (int dy = dy0; dy < dy1; ++dy) {
    std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(v.y + dy) * s->pitch + (v.x + dx0) * bpp;
    const int from = row_of[dy];
    if (from == scaled_from) {
      std::memcpy(line, scaled, row_bytes);
      continue;
    }
    const std::uint8_t* src = page.pixels[from];
    if (bpp == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(line);
      for (int dx = dx0; dx < dx1; ++dx) *out++ = win.mapped[src[col_of[dx]] & 15];
    } else {
      std::uint8_t* out = line;
      for (int dx = dx0; dx < dx1; ++dx, out += bpp)
        std::memcpy(out, &win.mapped[src[col_of[dx]] & 15], static_cast<std::size_t>(bpp));
    }
    scaled = line;
    scaled_from = from;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return SDL_Rect{v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace

// The page goes straight into the window's own surface, only the parts that changed:
// a tick changes a few pixels, and a whole frame each time would cost more than the tick.
void surface_changed() {
  win.surface = SDL_GetWindowSurface(win.window);
  if (!win.surface) return;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = pc::sdl::ega_rgb(i);
    win.mapped[i] = SDL_MapRGB(win.surface->format, static_cast<Uint8>(rgb >> 16),
                               static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  win.view = fit_screen(win.surface->w, win.surface->h);
  const int cols = win.view.w < max_view ? win.view.w : max_view;
  const int rows = win.view.h < max_view ? win.view.h : max_view;
  for (int d = 0; d < cols; ++d) col_of[d] = static_cast<std::int16_t>(d * pc::detail::max_width / win.view.w);
  for (int d = 0; d < rows; ++d) row_of[d] = static_cast<std::int16_t>(d * win.height / win.view.h);
  win.view.w = cols;
  win.view.h = rows;
  win.redraw = true;
}

bool frame_pending() {
  if (win.redraw || !win.surface) return true;
  // With the window as the text console: the text screen and its blinking cursor.
  if (text_view_shown()) return text_view_pending(now_us());
  return pc::detail::page_changed();
}

void present(std::uint64_t now) {
  if (text_view_shown()) return present_text(now);  // the window is the console, in text mode
  win.last_present_us = now;  // a frame's turn, taken even when nothing changed
  win.pump_owed = true;       // showing it read the display's connection: events may wait in it
  if (!win.surface || win.redraw) {
    surface_changed();
    if (!win.surface) return;
  }
  if (win.redraw) {
    SDL_FillRect(win.surface, nullptr, SDL_MapRGB(win.surface->format, 0, 0, 0));
    paint(0, pc::detail::max_width - 1, 0, win.height - 1);
    pc::detail::page_changes_shown();
    SDL_UpdateWindowSurface(win.window);
    win.redraw = false;
    return;
  }
  const pc::detail::page_changes& changed = pc::detail::changes_to_show();
  SDL_Rect out[pc::detail::max_page_rects];
  int n = 0;
  for (int i = 0; i < changed.count; ++i) {
    const pc::detail::page_rect& r = changed.rects[i];
    const SDL_Rect painted = paint(r.x0, r.x1, r.y0, r.y1);
    if (painted.w > 0 && painted.h > 0) out[n++] = painted;
  }
  pc::detail::page_changes_shown();
  if (n > 0) SDL_UpdateWindowSurfaceRects(win.window, out, n);
}

}  // namespace pc::sdl
