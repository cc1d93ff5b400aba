// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard services: a PC keyboard buffer of 15 keys, read a byte at a time.
#pragma once

namespace pc {

// Ticks, discard_waiting_keys: nonzero when a key byte is waiting; never waits.
// This is also where a pending Ctrl-Break runs the break handler.
int kbhit();
// Menu, question, end screens, ticks: waits for a key and returns its byte 0 to 255,
// no echo. An extended key gives 0, then its scan code at the next call.
int getch();

}  // namespace pc
