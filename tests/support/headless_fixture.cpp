// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/headless_fixture.h"

#include "pc/screen_memory.h"
#include "pc/graphics.h"
#include "rules/layout.h"

namespace support {

// Sets up headless machines and reads their screens back as counts or strings that tests can
// compare. start_machine comes first: it resets the machine, opens the graphics and computes the
// layout, replacing whatever state an earlier test left. The pixel helpers then include both
// corners, and the text helpers count rows from 1.
pc::headless::machine vga() { return pc::headless::machine{}; }

pc::headless::machine ega() {
  pc::headless::machine m;
  m.height = 350;
  return m;
}

void start_machine(const pc::headless::machine& m) {
  pc::headless::reset(m);
  // Driver 0 asks initgraph to detect the adapter, as in BGI.
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  // graphresult reports on the graphics call before it, so it is read straight after initgraph.
  const int result = pc::graphresult();
  EXPECT_EQ(result, 0) << "initgraph failed on the test machine";
  sk::compute_layout();
}

int count_colour(int x0, int y0, int x1, int y1, int colour) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (pc::getpixel(x, y) == colour) ++n;
  return n;
}

std::string page_hex(int x0, int y0, int x1, int y1) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (int y = y0; y <= y1; ++y) {
    // The mask keeps the index within the 16 digits.
    for (int x = x0; x <= x1; ++x) s += digits[pc::getpixel(x, y) & 15];
    s += '\n';
  }
  return s;
}

std::string text_row(int row) {
  std::string s;
  for (const auto& cell : pc::detail::text().cells[row - 1]) s += static_cast<char>(cell.ch);
  return s;
}

std::string text_row_colours(int row) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (const auto& cell : pc::detail::text().cells[row - 1]) s += digits[cell.colour & 15];
  return s;
}

}  // namespace support
