// SPDX-License-Identifier: GPL-2.0-or-later
// What each backend supplies to the shared services (chosen at link time).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::detail {

// initgraph: open the display. On success fill in the geometry and the highest colour
// number and return true; on failure set `reason` to a one-line text and return false.
bool backend_open_graphics(int& width, int& height, int& max_colour, const char*& reason);
// closegraph, textmode: the graphics page is no longer shown.
void backend_close_graphics();
// printf before graphics start: the bytes for the console as they are.
void backend_console_bytes(const char* bytes, std::size_t n);
// The text screen changed: after textmode/clrscr (all cells), after a cell was written,
// after the cursor moved. The backend may show it (the terminal) or ignore it.
void backend_text_cleared();
void backend_text_cell(int col, int row);
void backend_text_cursor();
// time(): seconds since 1970.
long backend_time();

// If set, sees every byte printf and cprintf produce, in any mode, before it is shown.
// The headless backend keeps them for the tests; the real one leaves it unset.
extern void (*stdout_recorder)(const char* bytes, std::size_t n);

// rand() calls since the shared state was last reset; the headless backend shows it to
// tests that count the draws of a tick.
extern std::uint64_t rand_calls;

}  // namespace pc::detail
