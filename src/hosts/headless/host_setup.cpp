// SPDX-License-Identifier: GPL-2.0-or-later
// The headless machine has no window, no sound device and no terminal to choose
// between: every host setting leaves it as it is.
#include "pc/host_setup.h"

namespace pc {

void set_up_host(const host_settings&) {}

void game_returned() {}

}  // namespace pc
