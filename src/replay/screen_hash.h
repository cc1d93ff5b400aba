// SPDX-License-Identifier: GPL-2.0-or-later
// A hash of what the screen shows now: the graphics page while graphics are on, the
// 80 x 25 text screen after textmode. Recordings' tests and bug reports compare it;
// docs/replay-format.md says how it is computed.
#pragma once

#include <cstdint>
#include <string>

namespace replay {

std::uint64_t screen_hash();
// 16 hex digits.
std::string hash_text(std::uint64_t hash);

}  // namespace replay
