// Placeholder until the real code lands.
#include "match/round_setup.h"

namespace sk {
arena_rect arena_rect_for(std::int16_t) { return {}; }
void setup_round(match_state&, const game_settings&) {}
void draw_scoreboard(const match_state&, const game_settings&) {}
void reset_round_state(match_state&, const game_settings&) {}
void build_arena(match_state&, const game_settings&) {}
}  // namespace sk
