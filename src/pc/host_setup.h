// SPDX-License-Identifier: GPL-2.0-or-later
// How the host is to show and sound the PC: asked by main before the game starts, and
// told by main when the game has returned. The game itself never calls these; it runs
// the same whatever they say. Each host supplies both (the headless one ignores them).
#pragma once

namespace pc {

// Where the DOS text console (loading text, start-up failures, the Ctrl-Break message,
// the farewell screen) is shown.
enum class console_choice {
  automatic,  // the terminal the program was started from; the window when there is none
  terminal,
  window,
};

// The window's scale that fills the screen's largest 4:3 box, sharp between whole
// multiples (--scale fit), in a window and in full screen.
constexpr int scale_fit = -1;

struct host_settings {
  int fullscreen = -1;  // -1: as the host starts (windowed); 0 windowed; 1 full screen
  int scale = 0;        // the window at this many whole multiples of the page; 0: the largest that fits
  bool no_sound = false;  // open no audio device; every tone keeps its time in silence
  console_choice console = console_choice::automatic;
  int width = 0, height = 0;  // with scale 0: the window's size kept from the last start; 0: none
};

// main, before launch: a line the text console shows first, wherever it is, before the
// game writes to it (a warning about the settings file). Where the console is the
// terminal, main has said it on stderr there already.
void say_on_console_first(const char* line);

// main, once, before the game starts.
void set_up_host(const host_settings& settings);

// main, after the game returned (the exit sequence is over). Where the window is the
// text console, the farewell screen stays in it until a key or the close button.
void game_returned();

}  // namespace pc
