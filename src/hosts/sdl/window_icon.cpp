// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/window_icon.h"

#include <SDL2/SDL.h>

#include "desktop/game_icon.h"

namespace pc::sdl {
namespace {

// Docks scale it as they need; twice the drawing's grid keeps its pixels whole.
constexpr int window_icon_size = 2 * pc::detail::icon_grid;

}  // namespace

void set_window_icon(SDL_Window* window) {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, window_icon_size, window_icon_size, 32, SDL_PIXELFORMAT_RGBA8888);
  if (!icon) return;  // no icon is no reason to stop
  if (SDL_MUSTLOCK(icon)) SDL_LockSurface(icon);
  for (int y = 0; y < window_icon_size; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < window_icon_size; ++x) row[x] = pc::detail::icon_rgba(window_icon_size, x, y);
  }
  if (SDL_MUSTLOCK(icon)) SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace pc::sdl
