// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/screen_memory.h"

#include <cstring>

#include "pc/page_changes.h"

namespace pc::detail {

namespace {
page_pixels the_pixels;
}  // namespace

graphics_page the_graphics_page{.pixels = the_pixels};
text_screen the_text_screen;
namespace {
graphics_page& the_page = the_graphics_page;
text_screen& the_text = the_text_screen;
}  // namespace

// The console font follows the mode's rows: 25 text rows of 16 on 480 lines, of 14 on 350.
int graphics_cell_height() { return the_page.height >= 480 ? 16 : 14; }

void reset_graphics_state();  // graphics.cpp
void reset_random_state();    // random.cpp

void reset_shared_state() {
  the_page.open = false;
  the_page.width = 0;
  the_page.height = 0;
  the_page.max_colour = 15;
  the_page.colour = 15;
  the_page.thickness = 1;
  the_page.text_size = 1;
  the_page.result = 0;
  std::memset(the_page.pixels, 0, sizeof the_page.pixels);
  note_whole_page();
  the_text = text_screen{};
  reset_graphics_state();
  reset_random_state();
}

}  // namespace pc::detail
