// SPDX-License-Identifier: GPL-2.0-or-later
// Pads coming and going without a look every few seconds. SDL looks for new pads every
// 3 s while its joystick subsystem is up, and so wakes the game from any sleep, the
// menu's and the winner's screen's too. Instead its joystick reading is on only while a
// pad is plugged in; with none, a thread of ours waits for the system's device folders
// to change (inotify) and wakes the game's wait, which then has SDL look, at once and a
// few times more while the system gives the new device its rights.
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>

namespace pc::sdl {

// gamepads_open / gamepads_close: the watch on the device folders (SK_PAD_DEVICE_DIRS,
// folders separated by ':', stands in for them in the tests).
void pad_arrivals_start();
void pad_arrivals_stop();

// From the window's event handling: true for the watch's own event (a folder changed).
bool pad_arrival_takes(const SDL_Event& e, std::uint64_t now_us);

// Each look at the window's events: SDL's pad reading on while a pad is plugged in, and
// the looks for one that has just come. True when SDL's event pump must run now.
bool pad_arrivals_service(std::uint64_t now_us);
// When a wait must wake to look again for a pad that has just come (else UINT64_MAX).
std::uint64_t pad_arrivals_next_look(std::uint64_t now_us);

// For the tests: how many times the pads were looked for after a folder changed, and
// when the last change was seen (the game's clock).
std::uint64_t pad_arrival_looks();
std::uint64_t pad_arrival_seen_us();

}  // namespace pc::sdl
