// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics services over the shared page. The backend only opens and shows it.
#include "pc/graphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <utility>

#include "pc/backend.h"
#include "pc/font.h"
#include "pc/page_changes.h"
#include "pc/tap_point.h"
#include "pc/screen_memory.h"

namespace pc {

namespace detail {
namespace {

constexpr int grerror_not_detected = -2;

// Detected adapter and mode numbers as initgraph reports them: VGA high, EGA high.
constexpr int driver_vga = 9, mode_vga_high = 2;
constexpr int driver_ega = 3, mode_ega_high = 1;

char failure_reason[128] = "";
char message[128] = "";

// Palette indices fit the page: 0..15, or 0..1 on a two-colour page.
inline std::uint8_t mask(int colour) {
  return static_cast<std::uint8_t>(colour & page().max_colour);
}

// One row of pixels from x0 to x1 (any order), clipped.
void fill_row(int y, int x0, int x1, std::uint8_t c) {
  graphics_page& p = page();
  if (y < 0 || y >= p.height) return;
  if (x0 > x1) std::swap(x0, x1);
  if (x1 < 0 || x0 >= p.width) return;
  if (x0 < 0) x0 = 0;
  if (x1 >= p.width) x1 = p.width - 1;
  std::memset(&p.pixels[y][x0], c, static_cast<std::size_t>(x1 - x0 + 1));
}

void fill_rect(int x0, int y0, int x1, int y1, std::uint8_t c) {
  if (y0 > y1) std::swap(y0, y1);
  graphics_page& p = page();
  if (y0 < 0) y0 = 0;
  if (y1 >= p.height) y1 = p.height - 1;
  for (int y = y0; y <= y1; ++y) fill_row(y, x0, x1, c);
}

inline void plot(int x, int y, std::uint8_t c) {
  graphics_page& p = page();
  if (static_cast<unsigned>(x) < static_cast<unsigned>(p.width) &&
      static_cast<unsigned>(y) < static_cast<unsigned>(p.height))
    p.pixels[y][x] = c;
}

// The game never draws one; a plain Bresenham line, thickened across its main direction.
void diagonal(int x1, int y1, int x2, int y2, std::uint8_t c, int half) {
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  const bool mostly_across = dx >= -dy;
  int err = dx + dy;
  for (;;) {
    for (int k = -half; k <= half; ++k) {
      if (mostly_across)
        plot(x1, y1 + k, c);
      else
        plot(x1 + k, y1, c);
    }
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

}  // namespace

void reset_graphics_state() {
  failure_reason[0] = '\0';
  message[0] = '\0';
}

}  // namespace detail

using detail::page;

void initgraph(int* driver, int* mode, const char* /*path*/) {
  detail::graphics_page& p = page();
  int width = 0, height = 0, max_colour = 15;
  const char* reason = nullptr;
  if (!detail::backend_open_graphics(width, height, max_colour, reason)) {
    p.open = false;
    p.result = detail::grerror_not_detected;
    std::snprintf(detail::failure_reason, sizeof detail::failure_reason, "%s",
                  reason ? reason : "Graphics hardware not detected");
    if (driver) *driver = p.result;
    tap::display_opened(false, 0, 0, 0);
    return;
  }
  if (width > detail::max_width) width = detail::max_width;
  if (height > detail::max_height) height = detail::max_height;
  tap::display_opened(true, width, height, max_colour);
  p.open = true;
  p.width = width;
  p.height = height;
  p.max_colour = max_colour;
  p.colour = detail::mask(15);
  p.thickness = 1;
  p.text_size = 1;
  p.result = 0;
  std::memset(p.pixels, 0, sizeof p.pixels);
  detail::note_whole_page();
  if (driver) *driver = height >= 480 ? detail::driver_vga : detail::driver_ega;
  if (mode) *mode = height >= 480 ? detail::mode_vga_high : detail::mode_ega_high;
  // Setting a video mode puts the text cursor home.
  detail::text_screen& t = detail::text();
  t.mode = detail::console_mode::graphics;
  t.col = 1;
  t.row = 1;
}

int graphresult() {
  // Reading the result clears it, as the library does.
  const int r = page().result;
  page().result = 0;
  return r;
}

const char* grapherrormsg(int code) {
  switch (code) {
    case 0:
      return "No error";
    case detail::grerror_not_detected:
      return detail::failure_reason[0] ? detail::failure_reason : "Graphics hardware not detected";
    case -1:
      return "Graphics not initialized";
    default:
      std::snprintf(detail::message, sizeof detail::message, "Graphics error (%d)", code);
      return detail::message;
  }
}

int getmaxcolor() { return page().max_colour; }
int getmaxx() { return page().width - 1; }
int getmaxy() { return page().height - 1; }

void cleardevice() {
  std::memset(page().pixels, 0, sizeof page().pixels);
  detail::note_whole_page();
}

void setcolor(int colour) { page().colour = detail::mask(colour); }

void setlinestyle(int /*style*/, unsigned /*pattern*/, int thickness) {
  page().thickness = thickness >= 3 ? 3 : 1;
}

void line(int x1, int y1, int x2, int y2) {
  const detail::graphics_page& p = page();
  const auto c = static_cast<std::uint8_t>(p.colour);
  const int half = p.thickness == 3 ? 1 : 0;
  if (y1 == y2) {
    detail::fill_rect(x1, y1 - half, x2, y1 + half, c);
    detail::note_page_change(x1, y1 - half, x2, y1 + half);
  } else if (x1 == x2) {
    detail::fill_rect(x1 - half, y1, x1 + half, y2, c);
    detail::note_page_change(x1 - half, y1, x1 + half, y2);
  } else {
    detail::diagonal(x1, y1, x2, y2, c, half);
    detail::note_page_change(std::min(x1, x2) - half, std::min(y1, y2) - half, std::max(x1, x2) + half,
                             std::max(y1, y2) + half);
  }
}

void putpixel(int x, int y, int colour) {
  const detail::graphics_page& p = page();
  const std::uint8_t c = detail::mask(colour);
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(p.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(p.height) || p.pixels[y][x] == c)
    return;  // a head drawn where it stands changes nothing to show
  p.pixels[y][x] = c;
  detail::note_page_change(x, y, x, y);
}

int getpixel(int x, int y) {
  const detail::graphics_page& p = page();
  if (static_cast<unsigned>(x) >= static_cast<unsigned>(p.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(p.height))
    return 0;
  return p.pixels[y][x];
}

void settextstyle(int /*font*/, int /*direction*/, int size) {
  if (size < 1) size = 1;
  if (size > 10) size = 10;
  page().text_size = size;
}

void outtextxy(int x, int y, const char* text) {
  if (!text) return;
  const detail::graphics_page& p = page();
  const int n = p.text_size;
  const auto c = static_cast<std::uint8_t>(p.colour);
  for (int i = 0; text[i] != '\0'; ++i, x += 8 * n) {
    if (x >= p.width) break;  // the rest falls off the right edge
    if (x + 8 * n <= 0) continue;
    const std::uint8_t* glyph = detail::font_8x8[static_cast<unsigned char>(text[i])];
    bool inked = false;
    if (n == 1 && x >= 0 && x + 8 <= p.width && y >= 0 && y + 8 <= p.height) {
      // Most text: a glyph of 8 x 8 wholly on the page, its set pixels put in as they are.
      for (int row = 0; row < 8; ++row) {
        const unsigned bits = glyph[row];
        if (bits == 0) continue;
        inked = true;
        std::uint8_t* line = &p.pixels[y + row][x];
        for (int col = 0; col < 8; ++col)
          if (bits & (0x80u >> col)) line[col] = c;
      }
      if (inked) detail::note_page_change(x, y, x + 7, y + 7);
      continue;
    }
    for (int row = 0; row < 8; ++row) {
      const unsigned bits = glyph[row];
      if (bits == 0) continue;
      inked = true;
      // Only the set pixels are drawn: what lies between the strokes stays. A run of
      // them is one rectangle.
      for (int col = 0; col < 8;) {
        if (!(bits & (0x80u >> col))) {
          ++col;
          continue;
        }
        int end = col + 1;
        while (end < 8 && (bits & (0x80u >> end))) ++end;
        detail::fill_rect(x + col * n, y + row * n, x + end * n - 1, y + row * n + n - 1, c);
        col = end;
      }
    }
    if (inked) detail::note_page_change(x, y, x + 8 * n - 1, y + 8 * n - 1);
  }
}

void closegraph() {
  detail::graphics_page& p = page();
  if (p.open) detail::backend_close_graphics();
  p.open = false;
  // Back to the console as it was before graphics started.
  detail::text().mode = detail::console_mode::raw;
}

}  // namespace pc
