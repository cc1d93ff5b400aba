// SPDX-License-Identifier: GPL-2.0-or-later
// The console services over the shared text cells and, while graphics are on, over the
// text cells of the graphics page.
#include "pc/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pc/backend.h"
#include "pc/font.h"
#include "pc/page_changes.h"
#include "pc/screen_memory.h"
#include "pc/tap_point.h"

namespace pc {

namespace detail {

void (*stdout_recorder)(const char* bytes, std::size_t n) = nullptr;

namespace {

constexpr int cols = 80;
constexpr int rows = 25;
// What standard output writes in on the graphics page: the system's colour, bright white.
constexpr std::uint8_t graphics_console_colour = 15;
// One call's text; longer output is cut (the game writes a line at most).
constexpr std::size_t buffer_size = 2048;

void record(const char* bytes, std::size_t n) {
  if (stdout_recorder && n > 0) stdout_recorder(bytes, n);
}

void blank_row(text_screen& t, int row, std::uint8_t colour) {
  for (text_cell& c : t.cells[row - 1]) c = text_cell{' ', colour};
}

// The bottom row was passed: everything moves up one text row.
void scroll_up(text_screen& t) {
  if (t.mode == console_mode::graphics) {
    graphics_page& p = page();
    const int h = graphics_cell_height();
    int bottom = rows * h;
    if (bottom > p.height) bottom = p.height;
    if (bottom > h) {
      std::memmove(p.pixels[0], p.pixels[h],
                   static_cast<std::size_t>(bottom - h) * sizeof p.pixels[0]);
      std::memset(p.pixels[bottom - h], 0, static_cast<std::size_t>(h) * sizeof p.pixels[0]);
      note_page_change(0, 0, p.width - 1, bottom - 1);
    }
    return;
  }
  std::memmove(t.cells[0], t.cells[1], (rows - 1) * sizeof t.cells[0]);
  blank_row(t, rows, static_cast<std::uint8_t>(t.start_colour));
  backend_text_cleared();
}

void next_row(text_screen& t) {
  if (t.row < rows)
    ++t.row;
  else
    scroll_up(t);
}

// A console cell on the graphics page: the glyph's pixels in `colour`, the rest black.
void draw_graphics_cell(int col, int row, unsigned char ch, std::uint8_t colour) {
  graphics_page& p = page();
  const int h = graphics_cell_height();
  const int x0 = 8 * (col - 1);
  const int y0 = h * (row - 1);
  const std::uint8_t* glyph = h == 16 ? font_8x16[ch] : font_8x14[ch];
  const auto ink = static_cast<std::uint8_t>(colour & p.max_colour);
  for (int r = 0; r < h; ++r) {
    const int y = y0 + r;
    if (y < 0 || y >= p.height) continue;
    for (int c = 0; c < 8; ++c) {
      const int x = x0 + c;
      if (x >= p.width) break;
      p.pixels[y][x] = (glyph[r] & (0x80u >> c)) ? ink : std::uint8_t{0};
    }
  }
  note_page_change(x0, y0, x0 + 7, y0 + h - 1);
}

// One byte at the cursor, as the DOS console shows it: \n goes down a row, \r to column 1.
void put_byte(text_screen& t, unsigned char ch, std::uint8_t colour) {
  switch (ch) {
    case '\n':
      next_row(t);
      return;
    case '\r':
      t.col = 1;
      return;
    case '\b':
      if (t.col > 1) --t.col;
      return;
    case '\a':
      return;  // the console's bell; the game rings none
    default:
      break;
  }
  if (t.mode == console_mode::graphics) {
    draw_graphics_cell(t.col, t.row, ch, colour);
  } else {
    t.cells[t.row - 1][t.col - 1] = text_cell{ch, colour};
    backend_text_cell(t.col, t.row);
  }
  if (++t.col > cols) {
    t.col = 1;
    next_row(t);
  }
}

int format(char (&buffer)[buffer_size], const char* fmt, std::va_list args) {
  const int n = std::vsnprintf(buffer, buffer_size, fmt, args);
  if (n < 0) return 0;
  return n < static_cast<int>(buffer_size) ? n : static_cast<int>(buffer_size) - 1;
}

}  // namespace
}  // namespace detail

using detail::text;

void textmode(int /*mode*/) {
  detail::graphics_page& p = detail::page();
  if (p.open) detail::backend_close_graphics();
  p.open = false;
  detail::text_screen& t = text();
  t.mode = detail::console_mode::text;
  t.colour = t.start_colour;
  for (int r = 1; r <= detail::rows; ++r) detail::blank_row(t, r, 7);
  t.col = 1;
  t.row = 1;
  detail::backend_text_cleared();
}

void clrscr() {
  detail::text_screen& t = text();
  for (int r = 1; r <= detail::rows; ++r)
    detail::blank_row(t, r, static_cast<std::uint8_t>(t.colour));
  t.col = 1;
  t.row = 1;
  detail::backend_text_cleared();
}

void textcolor(int colour) { text().colour = colour & 15; }

void gotoxy(int x, int y) {
  if (x < 1 || x > detail::cols || y < 1 || y > detail::rows) return;
  detail::text_screen& t = text();
  t.col = x;
  t.row = y;
  detail::backend_text_cursor();
}

namespace detail {
namespace {

// What cprintf and printf share once the text is formatted: before graphics it goes to
// the console as it is, else byte by byte into the cells at the cursor.
int write_text(const char* buffer, int n, std::uint8_t colour, bool text_stream) {
  record(buffer, static_cast<std::size_t>(n));
  text_screen& t = text();
  if (t.mode == console_mode::raw) {
    if (!tap::playing_unseen()) backend_console_bytes(buffer, static_cast<std::size_t>(n));
    return n;
  }
  for (int i = 0; i < n; ++i) {
    const auto ch = static_cast<unsigned char>(buffer[i]);
    // Standard output is a text stream: a line end reaches the console as \r\n.
    if (text_stream && ch == '\n') put_byte(t, '\r', colour);
    put_byte(t, ch, colour);
  }
  backend_text_cursor();
  return n;
}

}  // namespace

void write_into_text_screen(const char* bytes, std::size_t n) {
  text_screen& t = text();
  t.mode = console_mode::text;
  const auto colour = static_cast<std::uint8_t>(t.start_colour);
  for (std::size_t i = 0; i < n; ++i) {
    const auto ch = static_cast<unsigned char>(bytes[i]);
    if (ch == '\n') put_byte(t, '\r', colour);
    put_byte(t, ch, colour);
  }
  backend_text_cursor();
}

}  // namespace detail

int cprintf(const char* fmt, ...) {
  char buffer[detail::buffer_size];
  std::va_list args;
  va_start(args, fmt);
  const int n = detail::format(buffer, fmt, args);
  va_end(args);
  return detail::write_text(buffer, n, static_cast<std::uint8_t>(text().colour), false);
}

int printf(const char* fmt, ...) {
  char buffer[detail::buffer_size];
  std::va_list args;
  va_start(args, fmt);
  const int n = detail::format(buffer, fmt, args);
  va_end(args);
  const detail::text_screen& t = text();
  const auto colour = t.mode == detail::console_mode::graphics
                          ? detail::graphics_console_colour
                          : static_cast<std::uint8_t>(t.start_colour);
  return detail::write_text(buffer, n, colour, true);
}

}  // namespace pc
