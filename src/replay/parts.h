// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the replay tap: the recorder's and the player's sides, which the tap's
// dispatch (tap.cpp) calls by mode. Not for the rest of the platform.
#pragma once

#include <cstdint>

#include "replay/format.h"
#include "replay/session.h"
#include "replay/tap.h"

namespace replay::part {

// progress.cpp: where the game is (where() of session.h), kept by the tap.
progress& progress_now();
void progress_reset();

// recorder.cpp (it needs neither the tap nor the player, nor a host)
bool recording();
void record_poll(int answer, std::uint64_t now_ms);
void record_key(int byte, std::uint64_t waited_ms);
void record_clock(long seconds);
void record_display(const display_info& d);
void record_match(const match_settings& s);
void record_outcome(const outcome_info& o);
void record_state(state_point point);
void record_wait_begins(std::uint64_t (*now_ms)());
void record_wait_ends();
void record_program_ends(end_reason reason);
void record_break_begins();
void set_state_source(state_info (*source)(state_point));
void recorder_reset();

// player.cpp
bool playing();
int play_kbhit(const live_keyboard& live);
int play_getch(const live_keyboard& live);
long play_clock();
void play_display(const display_info& d);
void play_match(const match_settings& s);
void play_outcome(const outcome_info& o);
void play_state(state_point point);
void play_wait_begins(const live_keyboard* live);
void play_program_ends();
std::uint64_t play_wait_us(std::uint16_t ms);
bool play_tones_heard();
bool play_unseen();
void player_reset();

}  // namespace replay::part
