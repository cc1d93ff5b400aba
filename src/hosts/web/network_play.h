// SPDX-License-Identifier: GPL-2.0-or-later
// The page in a network game (net/net_game.h): where its keys, waits, clock, pause and
// bar meet the lockstep, as the window's hosts/sdl/network_play.h does for the window.
// Without a network game every call here is the page's own behaviour, unchanged.
#pragma once

#include <cstdint>

#include "pc/pc_keys.h"

namespace pc::web {

bool network_on();

// web_main, before the game runs: `?host` or `?join=CODE` opens or joins the room on
// the page's server and agrees on the start. 0 (also when the page plays alone), or
// the exit code to end with (the line said on the bar).
int start_network_play();

// Keys typed on this page (keyboard, repeats, pads, touch): into the key buffer, or in
// a network game to the lockstep, which puts them in at a wait's end.
void type_keys(const pc::detail::key_list& keys);
// The seat whose keys a pad seated in `seat` types: in a network game every pad
// steers this side's colour.
int pad_seat_for(int seat);

// delay, in a network game: the wait from the game's time to `ms` later, its end reached
// by the page's clock at `deadline_us`; after its sleep, its end: the wait goes on until
// the other side's promise covers it, then the keys due go into the buffer.
void network_wait_begins(std::uint16_t ms, std::uint64_t deadline_us);
void network_wait_ends();

// A watcher catching up: the wait of `ms` ends at once, with the keys due (true), or it
// is an ordinary wait (false). And the time a watcher at pace that fell behind sleeps.
bool network_wait_at_once(std::uint16_t ms);
std::uint16_t network_sleep_ms(std::uint16_t ms);
// This page watches the room's match: its keys, pause and hidden tab are nothing to it.
bool network_watching();

// getch in a network game: slices of net::getch_slice_ms, each a wait of its own.
int network_getch();
// The game time in ms: what a recording keeps of a getch's wait.
std::uint64_t network_now_ms();
// time() in a network game.
long network_time();

// The pause of both sides: this side paused or went on; the other side's pause.
void network_paused_here(bool on);
bool network_paused_there();

// net_connection.cpp: the promises' ticker, run now (at each wait's start as well as
// from the page's timer, which the browser may hold back to every 4 ms).
void network_tick();

}  // namespace pc::web
