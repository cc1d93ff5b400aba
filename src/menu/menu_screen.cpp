// Placeholder until the real code lands.
#include "menu/menu_screen.h"

namespace sk {
menu_outcome run_menu(game_settings&, match_state&) { return menu_outcome::leave_asked; }
void draw_menu_frame() {}
void draw_setting_values(game_settings&) {}
void draw_control_legends(std::int16_t) {}
void apply_menu_key(game_settings&, std::int16_t) {}
bool ask_to_leave() { return true; }
}  // namespace sk
