// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's canvas shows: the graphics page while graphics are on, else the
// 80 x 25 text screen. Each animation frame the page asks for what changed since the
// frame before, as RGBA pixels; only those parts are painted. What changed on the
// graphics page the PC's services noted as they drew (pc/page_changes.h); on the text
// screen, the cells the console wrote and the cursor's cell.
#include <emscripten.h>

#include <cstdint>

#include "pc/backend.h"
#include "pc/font.h"
#include "pc/page_changes.h"
#include "pc/screen_memory.h"
#include "pc/text_raster.h"
#include "pc/view_box.h"
#include "hosts/web/page_js.h"

namespace pc::web {
namespace {

using pc::detail::max_height;
using pc::detail::max_width;

constexpr int text_columns = 80;
constexpr int text_rows = 25;

// Text cells changed since the last frame: columns c0..c1, rows r0..r1 (from 0).
struct cell_box {
  int c0 = text_columns, r0 = text_rows, c1 = -1, r1 = -1;
  bool empty() const { return c1 < 0; }
};

constexpr int max_parts = pc::detail::max_page_rects;

struct frame_state {
  // What the canvas shows now: its height (480, 350 or 400).
  int shown_height = 0;
  bool shown_text = false;
  bool full = true;  // everything to be painted again (a new canvas size, a first frame)
  // The text screen as pixels, made again when a cell or the cursor changed.
  cell_box text_changed;
  bool cursor_on = true;
  int cursor_col = 1, cursor_row = 1;  // where the cursor was last drawn
  pc::detail::text_pixels text_pixels = {};
  std::uint32_t rgba[max_height][max_width] = {};
  std::uint32_t palette[16] = {};
  // For the page: the canvas's width and height, how many parts, and x, y, w, h of each.
  int info[3 + 4 * max_parts] = {};
};
frame_state frame;

bool graphics_shown() {
  return pc::detail::page().open && pc::detail::text().mode == pc::detail::console_mode::graphics;
}

void cell_changed(int col, int row) {
  if (col < 1 || col > text_columns || row < 1 || row > text_rows) return;
  cell_box& b = frame.text_changed;
  if (col - 1 < b.c0) b.c0 = col - 1;
  if (col - 1 > b.c1) b.c1 = col - 1;
  if (row - 1 < b.r0) b.r0 = row - 1;
  if (row - 1 > b.r1) b.r1 = row - 1;
  sk_js_frame_wanted();
}

void text_changed() {
  frame.text_changed = cell_box{0, 0, text_columns - 1, text_rows - 1};
  sk_js_frame_wanted();
}

// The cursor stands elsewhere, or blinked: its old cell and its new one.
void cursor_changed() {
  cell_changed(frame.cursor_col, frame.cursor_row);
  frame.cursor_col = pc::detail::text().col;
  frame.cursor_row = pc::detail::text().row;
  cell_changed(frame.cursor_col, frame.cursor_row);
}

// One part to paint, in page pixels, both corners included.
void add_part(int& parts, int x0, int y0, int x1, int y1) {
  int* p = frame.info + 3 + 4 * parts++;
  p[0] = x0;
  p[1] = y0;
  p[2] = x1 - x0 + 1;
  p[3] = y1 - y0 + 1;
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
void backend_text_cell(int col, int row) { pc::web::cell_changed(col, row); }
void backend_text_cursor() { pc::web::cursor_changed(); }

}  // namespace pc::detail

using namespace pc::web;

extern "C" {

// The cursor's blink, by the PC's rule on the page's clock: the page's timer calls this
// at each blink; it returns the milliseconds to the next one.
EMSCRIPTEN_KEEPALIVE double sk_web_cursor_blink() {
  const auto now_us = static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
  const bool on = pc::detail::cursor_shown_at(now_us);
  if (frame.cursor_on != on) {
    frame.cursor_on = on;
    if (!graphics_shown()) cursor_changed();
  }
  return static_cast<double>(pc::detail::cursor_next_blink(now_us) - now_us) / 1000.0;
}

// Everything is painted again at the next frame (a new canvas, a lost context).
EMSCRIPTEN_KEEPALIVE void sk_web_repaint() { frame.full = true; }

// One animation frame: 0 when nothing changed; else how many parts to paint, with
// sk_web_frame_info() holding the canvas's width and height, the count, and x, y, w, h
// of each part, and the pixels at sk_web_rgba() (a 640-pixel-wide RGBA image; each part
// lies at its place).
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
  if (text != frame.shown_text || height != frame.shown_height) frame.full = true;
  frame.shown_text = text;
  frame.shown_height = height;
  int parts = 0;
  const std::uint8_t* src;
  if (text) {
    src = &frame.text_pixels[0][0];
    const cell_box changed = frame.text_changed;
    if (frame.full || !changed.empty()) {
      pc::detail::render_text_screen(pc::detail::text(), frame.cursor_on, frame.text_pixels);
      frame.text_changed = cell_box{};
    }
    if (frame.full)
      add_part(parts, 0, 0, max_width - 1, height - 1);
    else if (!changed.empty())
      add_part(parts, changed.c0 * pc::detail::text_cell_w, changed.r0 * pc::detail::text_cell_h,
               (changed.c1 + 1) * pc::detail::text_cell_w - 1, (changed.r1 + 1) * pc::detail::text_cell_h - 1);
  } else {
    src = &pc::detail::page().pixels[0][0];
    if (frame.full) {
      add_part(parts, 0, 0, max_width - 1, height - 1);
    } else {
      const pc::detail::page_changes& changes = pc::detail::changes_to_show();
      for (int i = 0; i < changes.count; ++i) {
        const pc::detail::page_rect& r = changes.rects[i];
        if (r.y0 >= height) continue;
        add_part(parts, r.x0, r.y0, r.x1, r.y1 < height ? r.y1 : height - 1);
      }
    }
    pc::detail::page_changes_shown();
  }
  frame.full = false;
  for (int i = 0; i < parts; ++i) {
    const int* p = frame.info + 3 + 4 * i;
    to_rgba(src, p[0], p[0] + p[2] - 1, p[1], p[1] + p[3] - 1);
  }
  frame.info[0] = max_width;
  frame.info[1] = height;
  frame.info[2] = parts;
  return parts;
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
