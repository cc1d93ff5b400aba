// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up steps before the title: break handler, loading text, graphics, display check,
// layout grid, defaults. Ends the program with exit code 1 when graphics cannot serve.
#pragma once

#include "rules/game_settings.h"

namespace sk {

void start_up(game_settings& settings);

}  // namespace sk
