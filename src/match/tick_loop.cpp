// Placeholder until the real code lands.
#include "match/tick_loop.h"

namespace sk {
tick_result play_round(const game_settings&, match_state&) { return tick_escape; }
tick_result run_tick(const game_settings&, match_state&) { return tick_escape; }
}  // namespace sk
