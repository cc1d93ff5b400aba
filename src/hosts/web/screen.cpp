// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's canvas shows: the graphics page while graphics are on, else the
// 80 x 25 text screen. Each animation frame the page asks for what changed since the
// frame before, as RGBA pixels; only that part is painted.
#include <emscripten.h>

#include <cstdint>
#include <cstring>

#include "pc/backend.h"
#include "pc/font.h"
#include "pc/screen_memory.h"
#include "pc/text_raster.h"
#include "pc/view_box.h"
#include "hosts/web/page_js.h"

namespace pc::web {
namespace {

using pc::detail::max_height;
using pc::detail::max_width;

struct frame_state {
  // What the canvas shows now: its height (480, 350 or 400) and the indices last painted.
  int shown_height = 0;
  bool shown_text = false;
  bool full = true;  // everything to be painted again (a new canvas size, a first frame)
  std::uint8_t shown[max_height][max_width] = {};
  // The text screen as pixels, made again when a cell or the cursor changed.
  bool text_changed = true;
  bool cursor_on = true;
  pc::detail::text_pixels text_pixels = {};
  std::uint32_t rgba[max_height][max_width] = {};
  std::uint32_t palette[16] = {};
  // For the page: x, y, width, height of the part painted; canvas width and height.
  int info[6] = {};
};
frame_state frame;

bool graphics_shown() {
  return pc::detail::page().open && pc::detail::text().mode == pc::detail::console_mode::graphics;
}

void text_changed() {
  frame.text_changed = true;
  sk_js_frame_wanted();
}

// Rows [y0, y1] and columns [x0, x1] of `src` into the RGBA buffer.
void to_rgba(const std::uint8_t* src, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* row = src + y * max_width;
    for (int x = x0; x <= x1; ++x) frame.rgba[y][x] = frame.palette[row[x] & 15];
  }
}

}  // namespace
}  // namespace pc::web

namespace pc::detail {

using pc::web::frame;

bool backend_open_graphics(int& width, int& height, int& max_colour, const char*& reason) {
  if (!sk_js_canvas_ok()) {
    reason = "No canvas to draw on in this browser";
    return false;
  }
  width = max_width;
  height = sk_js_screen_rows() == 350 ? 350 : 480;
  max_colour = 15;
  sk_js_frame_wanted();
  return true;
}

void backend_close_graphics() { pc::web::text_changed(); }

void backend_console_bytes(const char* bytes, std::size_t n) {
  // The page is the DOS console: the text screen takes the bytes at its cursor.
  write_into_text_screen(bytes, n);
  pc::web::text_changed();
}

void backend_text_cleared() { pc::web::text_changed(); }
void backend_text_cell(int, int) { pc::web::text_changed(); }
void backend_text_cursor() { pc::web::text_changed(); }

}  // namespace pc::detail

using namespace pc::web;

extern "C" {

// The cursor's blink: on or off (the page's timer calls this a few times a second).
EMSCRIPTEN_KEEPALIVE void sk_web_cursor(int on) {
  if (frame.cursor_on == (on != 0)) return;
  frame.cursor_on = on != 0;
  if (!graphics_shown()) text_changed();
}

// Everything is painted again at the next frame (a new canvas, a lost context).
EMSCRIPTEN_KEEPALIVE void sk_web_repaint() { frame.full = true; }

// One animation frame: 0 when nothing changed; else 1, with what to paint in
// sk_web_frame_info() (x, y, w, h of the part, the canvas's width and height) and the
// pixels at sk_web_rgba() (a 640-pixel-wide RGBA image; the part lies at its place).
EMSCRIPTEN_KEEPALIVE int sk_web_frame() {
  if (frame.palette[15] == 0) {
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t rgb = pc::detail::ega_rgb(i);
      // Little-endian RGBA in memory: R in the lowest byte, alpha opaque.
      frame.palette[i] = 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
    }
  }
  const bool text = !graphics_shown();
  const int height = text ? pc::detail::text_pixels_h : pc::detail::page().height;
  const std::uint8_t* src;
  if (text) {
    if (frame.text_changed || frame.shown_text != text) {
      pc::detail::render_text_screen(pc::detail::text(), frame.cursor_on, frame.text_pixels);
      frame.text_changed = false;
    }
    src = &frame.text_pixels[0][0];
  } else {
    src = &pc::detail::page().pixels[0][0];
  }
  if (text != frame.shown_text || height != frame.shown_height) frame.full = true;
  frame.shown_text = text;
  frame.shown_height = height;
  int first = -1, last = -1, left = max_width, right = -1;
  if (frame.full) {
    first = 0;
    last = height - 1;
    left = 0;
    right = max_width - 1;
    std::memcpy(frame.shown, src, static_cast<std::size_t>(height) * max_width);
    frame.full = false;
  } else {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* now = src + y * max_width;
      if (std::memcmp(frame.shown[y], now, max_width) == 0) continue;
      if (first < 0) first = y;
      last = y;
      int a = 0, b = max_width - 1;
      while (frame.shown[y][a] == now[a]) ++a;
      while (frame.shown[y][b] == now[b]) --b;
      if (a < left) left = a;
      if (b > right) right = b;
      std::memcpy(frame.shown[y] + a, now + a, static_cast<std::size_t>(b - a + 1));
    }
    if (first < 0) return 0;
  }
  to_rgba(src, left, right, first, last);
  frame.info[0] = left;
  frame.info[1] = first;
  frame.info[2] = right - left + 1;
  frame.info[3] = last - first + 1;
  frame.info[4] = max_width;
  frame.info[5] = height;
  return 1;
}

EMSCRIPTEN_KEEPALIVE const int* sk_web_frame_info() { return frame.info; }
EMSCRIPTEN_KEEPALIVE const std::uint32_t* sk_web_rgba() { return &frame.rgba[0][0]; }

// Where the picture goes in a drawable of w x h device pixels for a page of `rows`:
// x, y, w, h of its box, the whole enlargement across and down, and 1 when the box is
// exactly that enlargement (the shared sharp view).
EMSCRIPTEN_KEEPALIVE const int* sk_web_view_box(int w, int h, int rows) {
  static int box[7];
  const pc::detail::sharp_view v = pc::detail::sharp_screen(w, h, max_width, rows);
  box[0] = v.box.x;
  box[1] = v.box.y;
  box[2] = v.box.w;
  box[3] = v.box.h;
  box[4] = v.factor_x;
  box[5] = v.factor_y;
  box[6] = v.exact ? 1 : 0;
  return box;
}

// The text screen as 25 lines of UTF-8 text: what a page without a canvas shows instead.
EMSCRIPTEN_KEEPALIVE const char* sk_web_text_utf8() {
  static char out[25 * (80 * 4 + 1) + 1];
  int n = 0;
  const pc::detail::text_screen& t = pc::detail::text();
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) n += pc::detail::cp437_utf8(t.cells[row][col].ch, out + n);
    out[n++] = '\n';
  }
  out[n] = '\0';
  return out;
}

}  // extern "C"
