// SPDX-License-Identifier: GPL-2.0-or-later
// The pixel memory and text cells that both backends share. The services of
// graphics.h and console.h work on these; a backend only shows them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::detail {

constexpr int max_width = 640;
constexpr int max_height = 480;

// The pixels of the graphics page, in zero-filled memory of their own: the page's
// settings have power-on values, and an object with any such value is stored in the
// program file whole, 300 KB of zeros with it.
using page_pixels = std::uint8_t[max_height][max_width];

// The graphics page. Pixels are palette indices 0 to 15 (0 or 1 on a two-colour page).
struct graphics_page {
  bool open = false;
  int width = 0;
  int height = 0;
  int max_colour = 15;
  int colour = 15;
  int thickness = 1;
  int text_size = 1;
  int result = 0;  // graphresult
  page_pixels& pixels;
};

// The 80 x 25 text screen. Columns and rows count from 1.
struct text_cell {
  std::uint8_t ch = ' ';
  std::uint8_t colour = 7;
};
enum class console_mode {
  raw,       // before graphics start: bytes go straight to the console
  graphics,  // printf draws into text cells of the graphics page
  text,      // after textmode(3): the 80 x 25 cell screen
};
struct text_screen {
  console_mode mode = console_mode::raw;
  text_cell cells[25][80];
  int col = 1;
  int row = 1;
  int colour = 7;
  int start_colour = 7;
};

// Inline: the drawing services and the game's pixel probes ask for the page at every
// pixel.
extern graphics_page the_graphics_page;
extern text_screen the_text_screen;
inline graphics_page& page() { return the_graphics_page; }
inline text_screen& text() { return the_text_screen; }

// For a backend whose console is a text screen of its own (the page, or the window as
// the console) rather than a terminal: standard output's bytes before graphics start go
// into the text screen at its cursor, as DOS wrote them (a line end goes down a row and
// to column 1), in the colour found at start. The text screen is in text mode after it.
void write_into_text_screen(const char* bytes, std::size_t n);

// Height of a console text cell on the graphics page: 16 at 480 rows, 14 at 350.
int graphics_cell_height();

// Everything the shared services keep back to its state at power-on: page closed and
// black, text screen blank in raw mode, rand state 1. For the headless reset.
void reset_shared_state();

}  // namespace pc::detail
