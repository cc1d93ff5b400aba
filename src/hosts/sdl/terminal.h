// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal the game was started from is its text console (unless the window is):
// start-up text, error messages and the 80 x 25 text screen go there, so the farewell
// screen stays after the program ends. With no window the keys come from it too.
#pragma once

#include "pc/screen_memory.h"
#include "hosts/sdl/keys.h"

#include <cstddef>

namespace pc::sdl {

// SGR foreground code for a text colour 0 to 15 (EGA order) on a 16-colour terminal.
int ansi_foreground(int colour);
// UTF-8 bytes of one code page 437 character into `out` (4 bytes room); returns the count.
// Control and null characters show as a blank.
int glyph_utf8(std::uint8_t ch, char* out);
// One text row for a terminal: cursor to the row's start, each colour change as SGR
// (the colour on black), glyphs as UTF-8; trailing blanks are left out. Returns the
// length written into `out`: at most a colour change (10 bytes) and a glyph (3) a cell.
constexpr std::size_t row_text_room = 80 * 14 + 32;
std::size_t render_row_ansi(const pc::detail::text_cell (&cells)[80], int row, char* out);
// The same row as plain text, trailing blanks trimmed, no line end.
std::size_t render_row_plain(const pc::detail::text_cell (&cells)[80], char* out);

// Key bytes a terminal sends in raw mode: the first key in `bytes`, and how many of them
// it used (at least 1 when n > 0). Escape sequences of arrows, the grey block and the
// function keys become extended keys; a lone Escape is 27, Enter 13, Delete-as-Backspace 8.
key_list map_terminal_bytes(const unsigned char* bytes, std::size_t n, std::size_t& used);

// A TERM that names a terminal taking escape sequences: not unset, empty or "dumb".
bool term_takes_escapes(const char* term_name);

// Set up once: which of stdin/stdout are terminals, and whether stdout takes escape
// sequences; then the terminal claimed if it is ours (see terminal_attend).
void terminal_start();
// From the waits (kbhit, getch, delay): after SIGCONT, and every 100 ms while the
// terminal is not ours, whether we are in its foreground process group now. Ours: stdin
// to non-canonical mode without echo (Ctrl+C still raises SIGINT), the text written
// meanwhile and the text screen shown. Not ours: nothing set, written or read on it.
void terminal_attend();
// Undo every change: the text screen dumped as plain lines when stdout is no terminal
// or a dumb one, attributes reset, the cursor at the text cursor, stdin's mode back
// (typed-ahead keys dropped). Once; from ordinary code.
void terminal_restore();

// Before a last message on stderr: the console's line ended if its cursor stands in one.
void terminal_end_line();

// For the signal handlers (async-signal-safe). SIGTSTP: the terminal given back exactly
// as found (typed-ahead keys dropped), before the game stops. SIGCONT: look again at the
// next wait. A fatal signal: the mode given back, colours reset.
void terminal_release_for_stop();
void terminal_note_continued();
void terminal_restore_in_signal();

// The terminal has stopped being ours (the game runs in the background): the window
// stands in as the console, so a game never brought to the foreground leaves its
// farewell there. Once the terminal is ours again it is the console again, repainted.
void console_moves_to_window();
void console_back_to_terminal();

// Keys typed on the terminal into `buffer`; waits up to `timeout_ms` for the first.
// False when stdin is no terminal or is closed: nothing will ever come.
bool terminal_read_keys(key_buffer& buffer, int timeout_ms);
bool stdin_is_terminal();

// The text console on the terminal (console_place.cpp calls these when the terminal,
// not the window, is the console): bytes before graphics start as they are, and the
// 80 x 25 text screen after textmode.
void terminal_console_bytes(const char* bytes, std::size_t n);
void terminal_text_cleared();
void terminal_text_cell(int col, int row);
void terminal_text_cursor();

}  // namespace pc::sdl
