// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the replay tap: the recorder's and the player's sides, which the tap's
// dispatch (tap.cpp) calls by mode. Not for the rest of the platform.
#pragma once

#include <cstdint>

#include "replay/format.h"
#include "replay/tap.h"

namespace pc::replay::part {

// recorder.cpp
bool recording();
void record_poll(int answer);
void record_key(int byte, std::uint64_t waited_ms);
void record_clock(long seconds);
void record_display(const display_info& d);
void record_match(const match_settings& s);
void record_outcome(const outcome_info& o);
void recorder_reset();

// player.cpp
bool playing();
int play_kbhit(const live_keyboard& live);
int play_getch(const live_keyboard& live);
long play_clock();
void play_display(const display_info& d);
void play_match(const match_settings& s);
void play_outcome(const outcome_info& o);
void player_reset();

}  // namespace pc::replay::part
