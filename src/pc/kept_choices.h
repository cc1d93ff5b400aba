// SPDX-License-Identifier: GPL-2.0-or-later
// Kept choices: the menu's settings, the window's size and full screen kept for the next
// start where the player asked for it (remember = yes in sk.conf); by default nothing is
// kept and nothing recalled, as the game never kept anything. The game recalls its
// choices once at start-up and tells each change from the menu; the window host tells
// its size and full screen. Where they are kept is main's (the program's state folder).
#pragma once

#include <cstdint>

namespace pc {

// The menu's six settings, in the order of the game's settings record: sound, arena
// size, obstacles, speed, slowing points, who steers.
constexpr int kept_choice_count = 6;
struct kept_choices {
  std::int16_t values[kept_choice_count] = {};
};

// Start-up, after the defaults: true, and the choices, when some are kept.
bool recall_choices(kept_choices& out);
// The menu, after a key: the choices as they are now.
void keep_choices(const kept_choices& now);

// The window as it is now: its size in a window, and whether it is full screen.
struct kept_window {
  int width = 0, height = 0;  // 0: not known
  int fullscreen = -1;        // -1: not known
};
// The window host, when the window's size or full screen changed.
void keep_window(const kept_window& now);

// main, before the game: what was kept last time, and where to keep what changes.
// With no keeper set (the default) nothing is recalled and nothing kept.
struct choice_keeper {
  void (*choices_changed)(const kept_choices&) = nullptr;
  void (*window_changed)(const kept_window&) = nullptr;
};
void keep_choices_with(const choice_keeper& keeper, const kept_choices* recalled);

}  // namespace pc
