// SPDX-License-Identifier: GPL-2.0-or-later
// The menu's settings as the platform keeps them for the next start (pc/kept_choices.h):
// start-up takes them back when some are kept, the menu tells each change.
#pragma once

#include "rules/game_settings.h"

namespace sk {

// Start-up, after set_default_settings: the kept settings, each only when in its range.
void recall_kept_settings(game_settings& settings);
// The menu, after each key.
void keep_settings(const game_settings& settings);

}  // namespace sk
