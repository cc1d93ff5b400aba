// SPDX-License-Identifier: GPL-2.0-or-later
// The score that wins a match: the tick loop ends the match there, and a recording's
// outcome can hold no more.
#pragma once

#include <cstdint>

namespace sk {

constexpr std::int16_t winning_score = 5;

}  // namespace sk
