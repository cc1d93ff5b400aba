// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/sharp_paint.h"

#include <cstring>

namespace pc::sdl {
namespace {

constexpr int whole_share = 256;

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The first view pixel (of `d`) that shows picture pixel `p` (of `axis_n`), less one:
// a pixel's soft edge reaches the view pixel before the one it starts in.
int first_touching(const sharp_axis& a, int d, int p) {
  int lo = 0, hi = d;  // the first view pixel whose from1 >= p
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (a.from1[mid] < p) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int share_a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>((ca * share_a + cb * (whole_share - share_a) + whole_share / 2) / whole_share)
           << shift;
  }
  return out;
}

}  // namespace

void build_sharp_axis(sharp_axis& a, int n, int d, int factor) {
  // The enlarged line has n * factor pixels; view pixel i covers [i, i + 1) * n * factor / d
  // of it, counted here in units of 1 / d.
  const long long enlarged = static_cast<long long>(n) * factor;
  const long long block = static_cast<long long>(factor) * d;  // one picture pixel, in those units
  for (int i = 0; i < d && i < max_view; ++i) {
    const long long start = i * enlarged, end = (i + 1) * enlarged;
    const long long p0 = start / block;
    const long long edge = (p0 + 1) * block;
    a.from0[i] = static_cast<std::int16_t>(clamp(static_cast<int>(p0), 0, n - 1));
    if (end <= edge) {
      a.from1[i] = a.from0[i];
      a.share0[i] = whole_share;
    } else {
      a.from1[i] = static_cast<std::int16_t>(clamp(static_cast<int>(p0) + 1, 0, n - 1));
      a.share0[i] = static_cast<std::uint16_t>((edge - start) * whole_share / (end - start));
    }
  }
}

SDL_Rect sharp_paint(SDL_Surface* s, const view_rect& v, const picture_row* shown, int height,
                     const sharp_axis& cols, const sharp_axis& rows, const std::uint32_t rgb[16], int x0, int x1,
                     int y0, int y1) {
  if (y1 >= height) y1 = height - 1;
  const int dx0 = first_touching(cols, v.w, x0);
  const int dy0 = first_touching(rows, v.h, y0);
  int dx1 = first_touching(cols, v.w, x1 + 1);  // one past the last that shows x1
  int dy1 = first_touching(rows, v.h, y1 + 1);
  if (dx1 < v.w) ++dx1;
  if (dy1 < v.h) ++dy1;
  if (dx1 <= dx0 || dy1 <= dy0) return SDL_Rect{0, 0, 0, 0};
  const SDL_PixelFormat* f = s->format;
  const int bpp = f->BytesPerPixel;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  auto* pixels = static_cast<std::uint8_t*>(s->pixels);
  for (int dy = dy0; dy < dy1; ++dy) {
    const std::uint8_t* r0 = shown[rows.from0[dy]];
    const std::uint8_t* r1 = shown[rows.from1[dy]];
    const int sy = rows.share0[dy];
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(v.y + dy) * s->pitch + (v.x + dx0) * bpp;
    for (int dx = dx0; dx < dx1; ++dx, out += bpp) {
      const int a = cols.from0[dx], b = cols.from1[dx], sx = cols.share0[dx];
      const std::uint32_t top = blend(rgb[r0[a] & 15], rgb[r0[b] & 15], sx);
      const std::uint32_t bottom = blend(rgb[r1[a] & 15], rgb[r1[b] & 15], sx);
      const std::uint32_t c = blend(top, bottom, sy);
      const Uint32 mapped = SDL_MapRGB(f, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
      std::memcpy(out, &mapped, static_cast<std::size_t>(bpp));
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return SDL_Rect{v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace pc::sdl
