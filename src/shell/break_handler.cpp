// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/console.h"
#include "pc/graphics.h"
#include "shell/flow.h"
#include "rules/texts.h"

namespace sk {

// Runs at the next keyboard poll after the break, not at the break itself.
// Kept: not-bugs.md#ctrl-break
int c_break() {
  pc::cleardevice();
  pc::textmode(3);
  pc::printf("%s", texts().break_message);
  // 0 ends the program here and now: no closing sweep, no farewell screen.
  return 0;
}

}  // namespace sk
