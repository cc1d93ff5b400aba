// SPDX-License-Identifier: GPL-2.0-or-later
// Painting the page into the window's surface: only what changed since the last frame.
#include "platform/sdl/text_view.h"
#include "platform/sdl/window_state.h"

#include <cstring>

namespace pc::sdl {

namespace {

// First view pixel showing page index `s` of `n` across `d` view pixels.
int first_view(int s, int n, int d) { return (s * d + n - 1) / n; }

// Paints page rows y0..y1, columns x0..x1 into the surface; returns the view rectangle.
SDL_Rect paint(int x0, int x1, int y0, int y1) {
  const auto& page = pc::detail::page();
  const view_rect& v = win.view;
  const int dx0 = first_view(x0, pc::detail::max_width, v.w);
  const int dx1 = first_view(x1 + 1, pc::detail::max_width, v.w);  // one past
  const int dy0 = first_view(y0, win.height, v.h);
  const int dy1 = first_view(y1 + 1, win.height, v.h);
  SDL_Surface* s = win.surface;
  const int bpp = s->format->BytesPerPixel;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int dy = dy0; dy < dy1; ++dy) {
    const std::uint8_t* src = page.pixels[win.row_of[dy]];
    auto* line = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(v.y + dy) * s->pitch;
    if (bpp == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(line) + v.x;
      for (int dx = dx0; dx < dx1; ++dx) out[dx] = win.mapped[src[win.col_of[dx]] & 15];
    } else {
      for (int dx = dx0; dx < dx1; ++dx)
        std::memcpy(line + (v.x + dx) * bpp, &win.mapped[src[win.col_of[dx]] & 15], static_cast<std::size_t>(bpp));
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return SDL_Rect{v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace

// The page goes straight into the window's own surface, only the part that changed:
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
  // Which page column and row each pixel of the view shows (nearest neighbour).
  const int cols = win.view.w < max_view ? win.view.w : max_view;
  const int rows = win.view.h < max_view ? win.view.h : max_view;
  for (int d = 0; d < cols; ++d) win.col_of[d] = static_cast<std::int16_t>(d * pc::detail::max_width / win.view.w);
  for (int d = 0; d < rows; ++d) win.row_of[d] = static_cast<std::int16_t>(d * win.height / win.view.h);
  win.view.w = cols;
  win.view.h = rows;
  win.redraw = true;
}

void present(std::uint64_t now) {
  if (text_view_shown()) return present_text(now);  // the window is the console, in text mode
  win.last_present_us = now;  // a frame's turn, taken even when nothing changed
  if (!win.surface || win.redraw) {
    surface_changed();
    if (!win.surface) return;
  }
  const auto& page = pc::detail::page();
  if (win.redraw) {
    SDL_FillRect(win.surface, nullptr, SDL_MapRGB(win.surface->format, 0, 0, 0));
    std::memcpy(win.shown, page.pixels, sizeof win.shown);
    paint(0, pc::detail::max_width - 1, 0, win.height - 1);
    SDL_UpdateWindowSurface(win.window);
    win.redraw = false;
    return;
  }
  int first = -1, last = -1, left = pc::detail::max_width, right = -1;
  for (int y = 0; y < win.height; ++y) {
    if (std::memcmp(win.shown[y], page.pixels[y], pc::detail::max_width) == 0) continue;
    if (first < 0) first = y;
    last = y;
    int a = 0, b = pc::detail::max_width - 1;
    while (win.shown[y][a] == page.pixels[y][a]) ++a;
    while (win.shown[y][b] == page.pixels[y][b]) --b;
    if (a < left) left = a;
    if (b > right) right = b;
    std::memcpy(win.shown[y] + a, page.pixels[y] + a, static_cast<std::size_t>(b - a + 1));
  }
  if (first < 0) return;
  const SDL_Rect r = paint(left, right, first, last);
  if (r.w > 0 && r.h > 0) SDL_UpdateWindowSurfaceRects(win.window, &r, 1);
}

}  // namespace pc::sdl
