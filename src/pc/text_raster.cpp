// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/text_raster.h"

#include "pc/font.h"

namespace pc::detail {
namespace {

// Turns the grid of text cells into one palette index per pixel, then lays the cursor over the
// finished glyphs. The blink is worked out from the clock alone, with no stored state. Both blink
// functions divide by the same half period, so waking at the time cursor_next_blink gives finds
// cursor_shown_at just flipped.
constexpr int columns = 80;
constexpr int rows = 25;
// The VGA's cursor in a 16-line cell: an underline on lines 13 and 14.
constexpr int cursor_top = 13;
constexpr int cursor_bottom = 14;

}  // namespace

void render_text_screen(const text_screen& t, bool cursor_on, text_pixels& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const text_cell& cell = t.cells[r][c];
      const std::uint8_t* glyph = font_8x16[cell.ch];
      const auto ink = static_cast<std::uint8_t>(cell.colour & 15);
      for (int y = 0; y < text_cell_h; ++y) {
        std::uint8_t* line = out[r * text_cell_h + y] + c * text_cell_w;
        for (int x = 0; x < text_cell_w; ++x) line[x] = (glyph[y] & (0x80u >> x)) ? ink : std::uint8_t{0};
      }
    }
  }
  // The cursor position counts from 1 and the cells from 0; a position off the screen draws no
  // cursor.
  if (!cursor_on || t.col < 1 || t.col > columns || t.row < 1 || t.row > rows) return;
  const auto ink = static_cast<std::uint8_t>(t.cells[t.row - 1][t.col - 1].colour & 15);
  for (int y = cursor_top; y <= cursor_bottom; ++y) {
    std::uint8_t* line = out[(t.row - 1) * text_cell_h + y] + (t.col - 1) * text_cell_w;
    for (int x = 0; x < text_cell_w; ++x) line[x] = ink;
  }
}

bool cursor_shown_at(std::uint64_t now_us) { return (now_us / cursor_half_period_us) % 2 == 0; }

std::uint64_t cursor_next_blink(std::uint64_t now_us) {
  // Strictly later than `now_us`: at exactly 114285 it gives 228570.
  return (now_us / cursor_half_period_us + 1) * cursor_half_period_us;
}

}  // namespace pc::detail
