// SPDX-License-Identifier: GPL-2.0-or-later
// The hash of the game's state: what the screen shows (the graphics page, or the 80 x 25
// text screen after textmode) and every field of the match's records. A recording keeps
// it at fixed points so a playback stops at the first one that differs; network play
// compares it between the two computers. docs/replay-format.md defines it to the bit.
#pragma once

#include <cstdint>

#include "rules/match_state.h"

namespace replay {

// The state now: the shared screen memory with `match`. Reads only; costs the rows of
// the page written since the last call (each row's own hash is kept), not the page.
std::uint64_t state_hash(const sk::match_state& match);

// The same value from every pixel again, keeping nothing: the definition, for tests.
std::uint64_t state_hash_from_scratch(const sk::match_state& match);

// The records as the last tick left them (all zero before the first tick), as the
// game's play log reports them.
const sk::match_state& last_tick_records();

// The hash of the state as of the end of the last tick that ran (that tick's records and
// the page as it left it; 0 before the first tick). Taken at every tick's end once
// hash_every_tick(true) was called (network play); without it, it is worked out when
// asked, with the page as it is then, which is the same until the game draws again.
std::uint64_t last_tick_state_hash();
void hash_every_tick(bool on);

// The play log's tick end (the replay tap calls it): keeps the records, and the hash
// when every tick is hashed.
void note_tick_end(const sk::match_state& match);
// Back to the state at start (the tap's reset).
void forget_last_tick();

}  // namespace replay
