// Placeholder until the real code lands.
#include "match/movement.h"

namespace sk {
void move_player(player_state&, bool, std::int16_t) {}
void read_probes(player_state&, std::int16_t) {}
void advance_slow_down(player_state&) {}
bool settle_heads(const game_settings&, match_state&) { return false; }
void score_crash(const game_settings&, match_state&, player_id) {}
void pick_up_slowing_point(match_state&, player_id) {}
}  // namespace sk
