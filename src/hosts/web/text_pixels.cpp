// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/text_pixels.h"

#include "pc/font.h"

namespace pc::web {
namespace {

// The VGA's default cursor: scan lines 14 and 15 of the 16 of a cell.
constexpr int cursor_first_line = 14;

}  // namespace

void render_text_screen(const pc::detail::text_screen& t, bool cursor_on,
                        std::uint8_t (&out)[text_height][text_width]) {
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const pc::detail::text_cell& cell = t.cells[row][col];
      const std::uint8_t* glyph = pc::detail::font_8x16[cell.ch];
      const auto ink = static_cast<std::uint8_t>(cell.colour & 15);
      for (int line = 0; line < text_cell_h; ++line) {
        std::uint8_t* px = &out[row * text_cell_h + line][col * text_cell_w];
        const unsigned bits = glyph[line];
        for (int x = 0; x < text_cell_w; ++x) px[x] = (bits & (0x80u >> x)) ? ink : std::uint8_t{0};
      }
    }
  }
  if (!cursor_on || t.col < 1 || t.col > 80 || t.row < 1 || t.row > 25) return;
  // The cursor takes the colour of the cell it stands on.
  const auto ink = static_cast<std::uint8_t>(t.cells[t.row - 1][t.col - 1].colour & 15);
  for (int line = cursor_first_line; line < text_cell_h; ++line) {
    std::uint8_t* px = &out[(t.row - 1) * text_cell_h + line][(t.col - 1) * text_cell_w];
    for (int x = 0; x < text_cell_w; ++x) px[x] = ink;
  }
}

}  // namespace pc::web
