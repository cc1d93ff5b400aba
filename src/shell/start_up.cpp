// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/start_up.h"

#include "pc/breaks.h"
#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/process.h"
#include "pc/random.h"
#include "pc/timing.h"
#include "shell/flow.h"
#include "rules/layout.h"
#include "menu/kept_settings.h"
#include "rules/texts.h"

namespace sk {

namespace {

[[noreturn]] void wait_key_and_quit() {
  pc::printf("%s", texts().press_any_key);
  pc::getch();
  pc::exit(1);
}

}  // namespace

void start_up(game_settings& settings) {
  pc::ctrlbrk(c_break);
  pc::printf("%s", texts().loading);
  pc::delay(500);

  int driver = 0;  // detect the adapter
  int mode = 0;
  pc::randomize();
  pc::initgraph(&driver, &mode, "");

  const int result = pc::graphresult();
  if (result != 0) {
    pc::printf("%s%s\n", texts().graphics_error, pc::grapherrormsg(result));
    wait_key_and_quit();
  }
  // Only a two-colour mode is refused; the graphics mode is left set on this path.
  if (pc::getmaxcolor() == 1) {
    for (const char* line : texts().adapter_refused) pc::printf("%s", line);
    wait_key_and_quit();
  }

  compute_layout();
  set_default_settings(settings);
  recall_kept_settings(settings);  // nothing unless the player asked to keep them
}

}  // namespace sk
