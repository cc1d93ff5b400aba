// SPDX-License-Identifier: GPL-2.0-or-later
// A network game: the lockstep (net/lockstep.h) over the connection (net/connection.h),
// as the window host's waits, keys, clock and pause use it. sk's start-up opens it
// before the game runs (start_network_game); from then on the host asks it at every
// wait's end which keys go into the one key buffer, and gives it every key typed.
//
// Threads: the game's thread calls everything here; the connection's thread only sends
// the promises, under the same lock. Nothing here waits on the network except
// start_network_game, before the game runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/lockstep.h"

namespace net {

// Exit codes of sk for a network game that could not start or could not go on.
constexpr int exit_no_network_game = 3;  // refused, unreachable, wrong version, no such room
constexpr int exit_desync = 4;           // the two games differ

struct network_options {
  std::string server;  // HOST:PORT
  bool host = false;   // open a room (else join one)
  std::string room;    // the room's name; empty with host: the server picks a code
};

// What the network game needs of the host; set before start_network_game.
struct host_hooks {
  // The game's clock in microseconds (stands still while the game is paused or
  // stopped); any thread.
  std::function<std::uint64_t()> game_clock_us;
  // Called from the connection's thread when something arrived: ends the game's wait
  // (must not block).
  std::function<void()> wake;
  // The network's state changed: show `text` in the window's title (the terminal has
  // had its line already).
  std::function<void(const std::string& text)> show_status;
  // The hash of the game's state as of the last tick's end.
  std::function<std::uint64_t()> state_hash;
  // Ends the program with `code` (the terminal restored, a recording closed).
  std::function<void(int code)> end_program;
};

// sk, before the game runs: connects, opens or joins the room, agrees on the start
// (the host measures the round trip and chooses the input delay). Says every step and
// every failure in one line on standard error. 0, or the exit code to end with.
int start_network_game(const network_options& options, const host_hooks& hooks, int rules_version);

// One is running (start_network_game succeeded).
bool network_game();
// This side opened the room (green) or joined it (blue).
bool is_host();
// This side joined a room that had its two players: it watches the match from the
// room's log, its keys are nothing to the game.
bool watching();
// A watcher behind the match: its waits end at once (no sleep, nothing shown, no
// tone) until it reaches the newest promise.
bool catching_up();
// A watcher at pace that has fallen behind: the wait of `ms` from the game's time
// sleeps half its time (net/watch.h).
bool watcher_hurries(std::uint16_t ms);

// --- The host's hooks (the game's thread) -------------------------------------------
// A key typed on this PC's keyboard or pad.
void typed(key_code key);
// A wait from game time `start` to `end`, reached by the game's clock at deadline_us.
void wait_begins(std::uint32_t start, std::uint32_t end, std::uint64_t deadline_us);
// Whether the wait may end at `end`: takes what arrived first. The host goes on
// waiting (for the wake) while it says no.
bool wait_may_end(std::uint32_t end);
// The wait ended at `end`: the keys to put into the buffer, in order.
std::vector<key_code> wait_ends(std::uint32_t end);
// Game time: the sum of the waits ended.
std::uint32_t game_time();
// time(): the host's base clock and the game time.
long clock_seconds();

// The play log.
void match_begins();
void tick_ends(std::uint32_t match_tick, std::uint32_t round);
void match_ends();

// The pause, one for both sides: this side paused or went on (the other follows); and
// whether the game is paused now, by either side (the host holds the game while it is).
void paused_here(bool on);
bool paused();

// The program ends (a player, a signal, a lost display): the other side is told.
void program_ends(bye_reason reason);

// What this side has sent so far, in bytes of messages, and its input delay (benchmarks).
std::uint64_t bytes_sent();
std::uint32_t input_delay_ms();

// One line for the title: the room, this side's colour, the delay, waiting or alone.
std::string status_text();

}  // namespace net
