// Placeholder until the real code lands.
#include "control/human_keys.h"

namespace sk {
void steer_by_keys(match_state&, const game_settings&) {}
bool read_steering_key(match_state&) { return false; }
void apply_blue_key(player_state&, std::int16_t) {}
void apply_green_key(player_state&, std::int16_t) {}
}  // namespace sk
