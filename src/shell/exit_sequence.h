// SPDX-License-Identifier: GPL-2.0-or-later
// The orderly way out: closing sweep, text mode and the farewell screen.
#pragma once

#include <cstdint>

namespace sk {

void run_exit_sequence(std::int16_t sound_on);

// Line 0 to 5 of the farewell screen (rows 4 to 9), each 55 characters.
const char* farewell_line_text(int index);

}  // namespace sk
