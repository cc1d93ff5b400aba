// SPDX-License-Identifier: GPL-2.0-or-later
// The picture in a box between whole multiples (scale fit, pc/view_box.h's sharp_screen):
// each picture pixel enlarged by a whole factor (nearest), and that smoothed down to the
// box, so every pixel shows the same size and only its edges are soft. Used by the
// presenter for a view that is not an exact enlargement; pure code over a surface.
#pragma once

#include <SDL2/SDL_surface.h>

#include <cstdint>

#include "hosts/sdl/presenter.h"
#include "hosts/sdl/window_state.h"

namespace pc::sdl {

// For each view pixel along one axis: the one or two picture pixels it shows and the
// first one's share in 256ths.
struct sharp_axis {
  std::int16_t from0[max_view];
  std::int16_t from1[max_view];
  std::uint16_t share0[max_view];
};
// `n` picture pixels enlarged `factor` times, smoothed down to `d` view pixels.
void build_sharp_axis(sharp_axis& axis, int n, int d, int factor);

// Picture columns x0..x1 and rows y0..y1 of `shown` (`height` rows) into `s` at view
// `v`, in the palette `rgb` (0xRRGGBB); the view rectangle painted.
SDL_Rect sharp_paint(SDL_Surface* s, const view_rect& v, const picture_row* shown, int height,
                     const sharp_axis& cols, const sharp_axis& rows, const std::uint32_t rgb[16], int x0, int x1,
                     int y0, int y1);

}  // namespace pc::sdl
