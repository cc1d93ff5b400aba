// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"
#include "shell/flow.h"

namespace sk {

void discard_waiting_keys() {
  while (pc::kbhit() != 0) {
    pc::getch();
  }
}

}  // namespace sk
