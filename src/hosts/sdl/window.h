// SPDX-License-Identifier: GPL-2.0-or-later
// The window that shows the graphics page, and the parts of the SDL backend that the
// waits share.
#pragma once

#include "pc/view_box.h"
#include "hosts/sdl/keys.h"

#include <cstdint>

namespace pc::sdl {

using pc::detail::view_rect;
using pc::detail::fit_screen;
using pc::detail::ega_rgb;

// Page height for the value of SK_SCREEN: 350 for "640x350", else 480.
int screen_height_from_env(const char* value);

// Initial window scale: the largest whole multiple of 640 x 480 that fits, at least 1.
int initial_scale(int usable_w, int usable_h);
// The scale the window opens at: the one asked for (--scale) as far as the screen holds
// it, else initial_scale.
int window_scale(int asked_scale, int usable_w, int usable_h);

// The smallest window: one whole multiple of the page, so that every pixel of it shows
// (a smaller box would drop whole columns, and a one-pixel trail with them). The
// 350-row page fills the same 4:3 box as the 480-row one, so it needs the same.
constexpr int min_window_w = 640;
constexpr int min_window_h = 480;
bool below_minimum(int w, int h);

// Scale fit (--scale fit in a window or full screen, and full screen with no --scale):
// the picture fills the largest 4:3 box, sharp between whole multiples. Pure.
bool sharp_fit_wanted(int asked_scale, bool fullscreen);

// What the keyboard and the window have to say to the waits.
struct input_state {
  key_buffer keys;
  typematic repeat;
  bool break_pending = false;  // Ctrl-Break, Ctrl+C, SIGINT or a closed window
  bool window_closed = false;
};
input_state& input();

// Microseconds of the game's clock (game_clock.h): monotonic, still while the game is stopped.
std::uint64_t now_us();
// The game's own time (timing.cpp): where its last delay ended, for as long as the game
// keeps up with its delays; else now. Delays count from it and tones are placed by it,
// so the microseconds of work between two waits neither slow the game down nor stretch
// a tone.
std::uint64_t game_time_us();
// The game waited for a key: the next delay or tone counts from then, not from the
// last delay's end.
void beat_lost();
// True while the ticks after a sleep past a deadline catch up with the clock
// (run_behind.h): the display is not looked at in them.
bool game_running_behind();

// kbhit: read events (keys, window) and run the typematic repeat; `overdue_only`: show
// a frame only when none was shown for a while (a loop that never waits).
void window_service(std::uint64_t now, bool overdue_only);
bool window_open();
// delay, before it sleeps to `until_us`: read events, and show the page if it changed
// and a key was taken since the last wait, or a frame falls due before `until_us` (the
// page cannot change while the game waits, so that frame is shown now).
void window_before_wait(std::uint64_t until_us);
// A short delay of `length_us`, once its frame is seen to: the time it may sleep to, past
// its deadline `deadline_us` while nothing is due before (run_behind.h); else the deadline.
std::uint64_t window_wake_after(std::uint64_t deadline_us, std::uint64_t length_us);
// The sleep past a deadline, on the display's connection: true when it lasted to
// `until_us` (or a signal cut it), false when something came to the display first.
bool window_sleep_until(std::uint64_t until_us);
// The presenter's thread, after it waited for the server: wakes a sleep past a deadline
// when events were left in Xlib's queue meanwhile.
void display_talked_to();
// A long delay: sleeps in SDL's wait until `until_us` at most, waking for the window's
// events (a resize, an expose) and not on any beat; returns after the first wake-up.
void window_watch_until(std::uint64_t until_us);
// A wait that ends on something else than the clock (the other side's promise in a
// network game): sleeps in SDL's wait until `until_us` at most, or an event; the
// picture counts as standing only as far as the wait really went, so that a frame
// falls due on the next beat after it (a stalled wait that claimed its whole look would
// skip every beat in it, and a frame could wait through many such looks).
void window_wait_a_while(std::uint64_t until_us);
// getch, with no key waiting: show what changed, then sleep until a key, a window
// event, a signal, or the next frame or key repeat that is due.
void window_wait_for_input();
// From a signal handler (async-signal-safe): ends the sleep of a wait.
void wake_waits_from_signal();

}  // namespace pc::sdl
