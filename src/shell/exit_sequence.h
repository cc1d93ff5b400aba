// The orderly way out: closing sweep, text mode and the farewell screen.
#pragma once

#include <cstdint>

namespace sk {

void run_exit_sequence(std::int16_t sound_on);

}  // namespace sk
