// SPDX-License-Identifier: GPL-2.0-or-later
// The real backend on SDL's dummy video driver (asked for by name, so it counts): the
// window opened through initgraph as the game opens it, the layout grid computed, and
// events put into SDL's queue as SDL would deliver them.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pc/input_hint.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/timing.h"
#include "rules/layout.h"

namespace sdl_test {

// A key pressed and let go at once (no typematic repeat), as SDL delivers it: the key's
// place, the layout's key code for it, the modifiers, and the text it would type.
inline void key(SDL_Scancode place, SDL_Keycode sym = SDLK_UNKNOWN, std::uint16_t mod = 0,
                const char* text = nullptr, bool release = true) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = place;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  if (text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, text, sizeof t.text.text);
    SDL_PushEvent(&t);
  }
  if (!release) return;
  SDL_Event u = e;
  u.type = SDL_KEYUP;
  SDL_PushEvent(&u);
}

// Lets the backend read SDL's events (and the pads' state) without taking any key.
inline void pump() { pc::delay(5); }

// Every byte waiting, in order.
inline std::vector<int> drain() {
  pump();
  std::vector<int> out;
  while (pc::kbhit()) out.push_back(pc::getch());
  return out;
}

class SdlGame : public ::testing::Test {
 protected:
  // The page height to open with (SK_SCREEN).
  virtual int page_height() const { return 480; }

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy window never has the keyboard focus; SDL holds pads' events back without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    if (page_height() == 350) setenv("SK_SCREEN", "640x350", 1);
    pc::hint_input(pc::input_for::elsewhere);  // as at the start of the program
    int driver = 0, mode = 0;
    pc::initgraph(&driver, &mode, "");
    ASSERT_EQ(pc::graphresult(), 0) << pc::grapherrormsg(pc::graphresult());
    sk::compute_layout();
    drain();
  }
  void TearDown() override {
    pc::closegraph();
    unsetenv("SK_SCREEN");
  }
};

class SdlGame350 : public SdlGame {
 protected:
  int page_height() const override { return 350; }
};

}  // namespace sdl_test
