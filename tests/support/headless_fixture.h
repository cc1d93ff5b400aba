// SPDX-License-Identifier: GPL-2.0-or-later
// Test support over the headless backend: a fixture that starts a fresh machine with the
// graphics open and the layout grid computed, and helpers to look at the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless.h"

namespace support {

// A 640 x 480, 16-colour machine (the default), or the 640 x 350 one.
pc::headless::machine vga();
pc::headless::machine ega();

// Fresh machine `m`, initgraph (must succeed), sk::compute_layout().
void start_machine(const pc::headless::machine& m = vga());

// Fixture base: every test starts on a fresh 640 x 480 machine with graphics open.
// For 350 rows derive and override machine_config(), or call start_machine(ega()) in the test.
class headless_test : public ::testing::Test {
 protected:
  virtual pc::headless::machine machine_config() const { return vga(); }
  void SetUp() override { start_machine(machine_config()); }
};

class headless_test_350 : public headless_test {
 protected:
  pc::headless::machine machine_config() const override { return ega(); }
};

// Pixels of colour `colour` in the rectangle from (x0, y0) to (x1, y1), both corners
// included; points off the screen count as what getpixel answers there (0).
int count_colour(int x0, int y0, int x1, int y1, int colour);

// The rectangle as text, one hex digit per pixel (0-9, a-f), rows separated by '\n',
// every row ending in '\n': for fixtures and readable failure messages.
std::string page_hex(int x0, int y0, int x1, int y1);

// Row `row` (1..25) of the text screen: its 80 characters, and their colours as hex digits.
std::string text_row(int row);
std::string text_row_colours(int row);

// Runs f until the program ends (pc::exit, the break handler returning 0, or getch out of
// scripted keys) and returns how it ended. If f returns normally the test fails and the
// result is {code = -2, by_break = false, keys_ran_out = false}.
template <class F>
pc::headless::program_end run_to_end(F f) {
  try {
    f();
  } catch (const pc::headless::program_end& end) {
    return end;
  }
  ADD_FAILURE() << "expected the program to end, but it returned";
  return pc::headless::program_end{-2, false, false};
}

}  // namespace support
