// Placeholder until the real code lands.
#include "arena/arena_events.h"

namespace sk {
void roll_arena_events(const game_settings&) {}
void roll_obstacle(const game_settings&) {}
void roll_slowing_point(const game_settings&) {}
spawn_point pick_spawn_point(std::int16_t) { return {}; }
}  // namespace sk
