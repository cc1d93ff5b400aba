// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events: keys into the PC's keyboard buffer, the close button, size
// changes and Alt+Enter. When they are read and frames shown: waits.cpp.
#include "hosts/sdl/fullscreen_place.h"
#include "hosts/sdl/gamepads.h"
#include "pc/kept_choices.h"
#include "hosts/sdl/layout_digits.h"
#include "hosts/sdl/pause.h"
#include "hosts/sdl/screenshot.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/window_state.h"

namespace pc::sdl {

namespace {

void toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (full) {
    SDL_SetWindowFullscreen(win.window, 0);
    if (win.windowed_w > 0) SDL_SetWindowSize(win.window, win.windowed_w, win.windowed_h);
    place_fullscreen_without_wm(win.window, false);
  } else {
    SDL_GetWindowSize(win.window, &win.windowed_w, &win.windowed_h);
    SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    place_fullscreen_without_wm(win.window, true);
  }
  pc::keep_window({win.windowed_w, win.windowed_h, full ? 0 : 1});
  win.redraw = true;  // a new size gives a new surface
}

// Alt+Enter is counted per press, not by SDL's repeat flag: in a fast burst the window
// manager's focus churn around each switch loses Enter's release, and every later press
// then arrives marked as a repeat. A true auto-repeat brings no other key between its
// presses; a new press of the chord comes with Alt's own press or a release between.
bool key_event_since_toggle = true;

bool alt_enter_pressed(const SDL_KeyboardEvent& k) {
  const SDL_Scancode place = k.keysym.scancode;
  if ((place != SDL_SCANCODE_RETURN && place != SDL_SCANCODE_KP_ENTER) || !(k.keysym.mod & KMOD_ALT)) {
    key_event_since_toggle = true;
    return false;
  }
  return true;
}

// A window's own size (not full screen's) is kept for the next start, where asked.
void keep_windowed_size() {
  if (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  pc::keep_window({w, h, 0});
}

void push_keys(const key_list& keys) {
  for (int i = 0; i < keys.count; ++i) key_push(in.keys, keys.keys[i]);
}

// Closing the window is leaving: at once, whatever the game is doing.
void window_closed_by_user() { end_by_window_close(); }

void handle(const SDL_Event& e, std::uint64_t now) {
  // The Pause key, the pads and PrintScreen have files of their own; none reaches the buffer as itself.
  if (pause_takes(e) || gamepad_takes(e) || screenshot_takes(e)) return;
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (alt_enter_pressed(e.key)) {
        if (!e.key.repeat || key_event_since_toggle) toggle_fullscreen();
        key_event_since_toggle = false;
        in.repeat.held = false;
        return;
      }
      if (e.key.repeat) return;  // we make our own repeats, as the PC's keyboard did
      const SDL_Scancode place = e.key.keysym.scancode;
      const SDL_Keycode label = e.key.keysym.sym;
      const std::uint16_t mod = e.key.keysym.mod;
      const bool number_row = place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_0;
      const bool digits_on_shift =
          number_row && (mod & KMOD_SHIFT) && layout_types_digits_with_shift(win.window);
      const key_list keys = map_key_down(place, label, mod, digits_on_shift);
      push_keys(keys);
      if (is_break_chord(place, label, mod)) {
        in.break_pending = true;
        typematic_press(in.repeat, place, key_list{}, now);
        return;
      }
      typematic_press(in.repeat, place, keys, now);
      return;
    }
    case SDL_KEYUP:
      key_event_since_toggle = true;
      typematic_release(in.repeat, e.key.keysym.scancode);
      return;
    case SDL_QUIT:
      window_closed_by_user();
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: window_closed_by_user(); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: in.repeat.held = false; return;  // no key-up will come
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          keep_minimum_size();
          keep_windowed_size();
          [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          win.redraw = true;  // a new size gives a new surface, painted at once
          return;
        default: return;
      }
    default: return;
  }
}

void run_repeats(std::uint64_t now) {
  const int n = typematic_due(in.repeat, now);
  for (int i = 0; i < n; ++i) push_keys(in.repeat.keys);
}

}  // namespace

input_state& input() { return in; }

bool window_open() { return win.window != nullptr && !in.window_closed; }

void take_window_events(std::uint64_t now) {
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e, now);
  run_repeats(now);
}

void handle_window_event(const SDL_Event& e, std::uint64_t now) { handle(e, now); }

}  // namespace pc::sdl
