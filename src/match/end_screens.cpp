// Placeholder until the real code lands.
#include "match/end_screens.h"

namespace sk {
void show_crash_message(player_id) {}
void show_match_winner(const game_settings&, player_id) {}
}  // namespace sk
