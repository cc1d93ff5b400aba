// SPDX-License-Identifier: GPL-2.0-or-later
// A pad for the tests: one of SDL's virtual joysticks, which its game controller layer
// opens as a standard pad (button i is SDL_GameControllerButton i, axis i the axis i).
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace sdl_test {

class virtual_pad {
 public:
  virtual_pad() { plug(); }
  ~virtual_pad() { unplug(); }
  virtual_pad(const virtual_pad&) = delete;
  virtual_pad& operator=(const virtual_pad&) = delete;

  void plug() {
    if (joystick_) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  }

  void unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

  // Safe from another thread: SDL takes its joystick lock.
  void hold(SDL_GameControllerButton b) { SDL_JoystickSetVirtualButton(joystick_, b, 1); }
  void release(SDL_GameControllerButton b) { SDL_JoystickSetVirtualButton(joystick_, b, 0); }
  void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }

  // Down, seen by SDL, and up again: one press. Pumps the game's side in between.
  template <class Pump>
  void press(SDL_GameControllerButton b, Pump pump) {
    hold(b);
    pump();
    release(b);
    pump();
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace sdl_test
