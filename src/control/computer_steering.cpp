// Placeholder until the real code lands.
#include "control/computer_steering.h"

namespace sk {
void steer_by_computer(player_id, match_state&, const game_settings&) {}
void apply_watch_rule(player_state&, match_state&) {}
void apply_next_step_rule(player_state&) {}
void apply_opening_rule(player_state&, std::int16_t) {}
}  // namespace sk
