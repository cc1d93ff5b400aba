// SPDX-License-Identifier: GPL-2.0-or-later
#include "rules/discard_waiting_keys.h"

#include "pc/keyboard.h"

namespace sk {

// Empties the keyboard's queue; kbhit is asked before each getch, which could otherwise wait.
void discard_waiting_keys() {
  while (pc::kbhit() != 0) {
    pc::getch();
  }
}

}  // namespace sk
