// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/text_view.h"

#include "pc/font.h"
#include "hosts/sdl/window_state.h"
#include "hosts/sdl/presenter.h"

namespace pc::sdl {
namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cell_w = 8;
constexpr int cell_h = 16;
// The VGA's cursor in a 16-line cell: an underline on lines 13 and 14.
constexpr int cursor_top = 13;
constexpr int cursor_bottom = 14;
constexpr std::uint64_t cursor_half_period_us = 8u * 1000000u / 70u;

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

void render_text_screen(const pc::detail::text_screen& t, bool cursor_on, text_pixels& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const pc::detail::text_cell& cell = t.cells[r][c];
      const std::uint8_t* glyph = pc::detail::font_8x16[cell.ch];
      const auto ink = static_cast<std::uint8_t>(cell.colour & 15);
      for (int y = 0; y < cell_h; ++y) {
        std::uint8_t* line = out[r * cell_h + y] + c * cell_w;
        for (int x = 0; x < cell_w; ++x) line[x] = (glyph[y] & (0x80u >> x)) ? ink : std::uint8_t{0};
      }
    }
  }
  if (!cursor_on || t.col < 1 || t.col > columns || t.row < 1 || t.row > rows) return;
  const auto ink = static_cast<std::uint8_t>(t.cells[t.row - 1][t.col - 1].colour & 15);
  for (int y = cursor_top; y <= cursor_bottom; ++y) {
    std::uint8_t* line = out[(t.row - 1) * cell_h + y] + (t.col - 1) * cell_w;
    for (int x = 0; x < cell_w; ++x) line[x] = ink;
  }
}

bool cursor_shown_at(std::uint64_t now_us) { return (now_us / cursor_half_period_us) % 2 == 0; }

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

std::uint64_t text_view_next_blink(std::uint64_t now_us) {
  return (now_us / cursor_half_period_us + 1) * cursor_half_period_us;
}

void present_text(std::uint64_t now, std::uint64_t show_at) {
  win.last_present_us = now;
  // The cursor as it stands when the frame is shown.
  const int phase = cursor_shown_at(show_at > now ? show_at : now) ? 1 : 0;
  if (!win.redraw && !view.changed && phase == view.cursor_phase) return;
  render_text_screen(pc::detail::text(), phase == 1, view_pixels);
  view.changed = false;
  view.cursor_phase = phase;
  hand_over(view_pixels, text_pixels_h, nullptr, 0, true, show_at);
  win.redraw = false;
}

}  // namespace pc::sdl
