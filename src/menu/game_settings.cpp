// Placeholder until the real code lands.
#include "menu/game_settings.h"

namespace sk {
void set_default_settings(game_settings&) {}
void toggle_setting(std::int16_t&) {}
void cycle_setting(std::int16_t&, std::int16_t) {}
std::int16_t tick_delay_for(std::int16_t) { return 0; }
}  // namespace sk
