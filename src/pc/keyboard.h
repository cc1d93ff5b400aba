// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard services: a PC keyboard buffer of 15 keys, read a byte at a time.
#pragma once

namespace pc {

// Bytes that getch gives for the keys the game names.
constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int key_space = 32;
// Second bytes of the extended keys the game names (the first one is 0).
constexpr int scan_up = 72;
constexpr int scan_left = 75;
constexpr int scan_right = 77;
constexpr int scan_down = 80;

// Ticks, discard_waiting_keys: nonzero when a key byte is waiting; never waits.
// This is also where a pending Ctrl-Break runs the break handler.
int kbhit();
// Menu, question, end screens, ticks: waits for a key and returns its byte 0 to 255,
// no echo. An extended key gives 0, then its scan code at the next call.
int getch();

}  // namespace pc
