// SPDX-License-Identifier: GPL-2.0-or-later
// The settings menu and the question before leaving.
#pragma once

#include "rules/match_state.h"
#include "rules/game_settings.h"

namespace sk {

enum class menu_outcome { start_match, leave_asked };

menu_outcome run_menu(game_settings& settings, match_state& match);
void draw_menu_frame();
void draw_setting_values(game_settings& settings);
void draw_control_legends(std::int16_t control_mode);
void apply_menu_key(game_settings& settings, std::int16_t key);
bool ask_to_leave();

}  // namespace sk
