// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and the screen flow: main's one flow of control.
#pragma once

namespace sk {

enum class flow_state { starting, title, menu_entry, menu, question, round_entry, playing, await_key, leaving };

// The whole program: start-up, title, the flow. Returns 0 after the exit sequence;
// the start-up failures end it with exit code 1, Ctrl-Break with 0.
int run_game();

// Draws the title: 16 passes of "STEZKOVKA+", one per colour, 50 ms apart.
void show_title();

// The break handler: cleared screen, text mode, the message; returns 0, which ends the program.
int c_break();

}  // namespace sk
