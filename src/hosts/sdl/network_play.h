// SPDX-License-Identifier: GPL-2.0-or-later
// The window host in a network game (net/net_game.h): where its keys, waits, clock and
// title meet the lockstep. Without a network game every call here is the host's own
// behaviour, unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/net_game.h"
#include "hosts/sdl/keys.h"

namespace pc::sdl {

bool network_on();

// sk, before the game runs: starts the network game with this host's hooks and the
// game's state hash as of the last tick's end. 0, or the exit code to end with (the one
// line said).
int start_network_play(const net::network_options& options, int rules_version,
                       std::function<std::uint64_t()> state_hash);

// Keys typed on this PC (keyboard, repeats, pads, the terminal): into the key buffer,
// or in a network game to the lockstep, which puts them in at a wait's end.
void type_keys(const key_list& keys);
// The seat (0 green, 1 blue) whose keys a pad seated in `seat` types: its own; in a
// network game every pad steers this side's colour.
int pad_seat_for(int seat);

// delay, in a network game: the wait from the game's time to `ms` later, its end reached
// by the clock at `deadline_us`; and after the sleep, its end: the wait goes on until
// the other side's promise covers it, then the keys due go into the buffer.
void network_wait_begins(std::uint16_t ms, std::uint64_t deadline_us);
void network_wait_ends();
// delay, first: a watcher catching up ends the wait of `ms` at once when the players'
// promises cover it (true: the keys due are in the buffer, nothing more to do); else
// the delay goes on as at pace.
bool network_wait_at_once(std::uint16_t ms);
// delay, then: how long its sleep is, `ms` but for a watcher making up a lag.
std::uint16_t network_sleep_ms(std::uint16_t ms);
// A watcher catching up: its window is not looked after (nothing shown until it is there).
bool network_catching_up();
// This program watches a network game: its keys are nothing to the game.
bool network_watching();

// getch in a network game: slices of net::getch_slice_ms, each a wait of its own.
int network_getch();
// The game time in ms: what a recording keeps of a getch's wait.
std::uint64_t network_now_ms();
// time() in a network game.
long network_time();

// The window's title: the game's name, and in a network game its state.
std::string window_title();
// A recording watched in the window: where it is, after the game's name in the title.
void show_in_title(const std::string& detail);

// The pause (pause.cpp): this side pauses or goes on; the other side asked for a pause.
void network_paused_here(bool on);
bool network_paused_there();

}  // namespace pc::sdl
