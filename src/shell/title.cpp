// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/graphics.h"
#include "pc/timing.h"
#include "shell/flow.h"
#include "rules/layout.h"
#include "rules/texts.h"

namespace sk {

void show_title() {
  pc::cleardevice();
  pc::settextstyle(0, 0, 6);
  // Each pass lays the same glyphs over the last: black first, white at the end.
  for (int colour = 0; colour <= 15; ++colour) {
    pc::setcolor(colour);
    pc::outtextxy(13 * unit_x, 50 * unit_y, texts().game_name);
    pc::delay(50);
  }
}

}  // namespace sk
