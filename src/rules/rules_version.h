// SPDX-License-Identifier: GPL-2.0-or-later
// The version of the game's rules that a recording is made with. A recording of other
// rules would play differently, so it is refused. Raise this with every change to what
// the game reads, draws, sounds or waits, in any order or amount.
#pragma once

namespace sk {

constexpr int rules_version = 1;

}  // namespace sk
