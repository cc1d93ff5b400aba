// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/gamepads.h"

#include <SDL2/SDL.h>

#include "pc/pad_keys.h"
#include "hosts/sdl/pause.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {
namespace {

using pc::detail::pad_button;
using pc::detail::pad_player;

constexpr std::uint8_t escape_byte = 27;

// Place 0 is green's pad, place 1 blue's.
struct pad_place {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  pc::detail::stick_state stick;
};
pad_place places[2];
bool listening = false;

int place_of(SDL_JoystickID id) {
  for (int i = 0; i < 2; ++i)
    if (places[i].controller && places[i].id == id) return i;
  return -1;
}

void take(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (id < 0 || place_of(id) >= 0) return;
  for (pad_place& p : places) {
    if (p.controller) continue;
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return;
    p = pad_place{c, id, {}};
    return;
  }
}

void let_go(SDL_JoystickID id) {
  const int i = place_of(id);
  if (i < 0) return;
  SDL_GameControllerClose(places[i].controller);
  places[i] = pad_place{};
  // A pad that was waiting for a place takes this one.
  for (int d = 0; d < SDL_NumJoysticks(); ++d) take(d);
}

pad_button button_of(std::uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return pad_button::south;
    case SDL_CONTROLLER_BUTTON_B: return pad_button::east;
    case SDL_CONTROLLER_BUTTON_X: return pad_button::west;
    case SDL_CONTROLLER_BUTTON_Y: return pad_button::north;
    case SDL_CONTROLLER_BUTTON_BACK: return pad_button::back;
    case SDL_CONTROLLER_BUTTON_START: return pad_button::start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return pad_button::left_shoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return pad_button::right_shoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return pad_button::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return pad_button::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return pad_button::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return pad_button::right;
    default: return pad_button::other;
  }
}

void press(int place, pad_button button) {
  if (button == pad_button::other) return;
  if (pause_ends_with_key()) return;  // the key that ends a pause is swallowed
  const pc::detail::key_code last = input().keys.last_in;
  const bool after_escape = !last.extended && last.value == escape_byte;
  const pad_player player = place == 0 ? pad_player::green : pad_player::blue;
  const int key_place = pc::detail::pad_key_place(player, button, after_escape);
  if (key_place != 0) pc::detail::key_push_all(input().keys, pc::detail::pc_key(key_place, 0));
}

}  // namespace

void gamepads_open() {
  if (listening) return;
  listening = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void gamepads_close() {
  if (!listening) return;
  for (pad_place& p : places) {
    if (p.controller) SDL_GameControllerClose(p.controller);
    p = pad_place{};
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  listening = false;
}

bool gamepads_polled() { return listening && SDL_NumJoysticks() > 0; }

bool gamepad_takes(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: take(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: let_go(e.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN: {
      const int i = place_of(e.cbutton.which);
      if (i >= 0) press(i, button_of(e.cbutton.button));
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int i = place_of(e.caxis.which);
      if (i < 0) return true;
      using pc::detail::stick_axis;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        press(i, pc::detail::stick_moved(places[i].stick, stick_axis::x, e.caxis.value));
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        press(i, pc::detail::stick_moved(places[i].stick, stick_axis::y, e.caxis.value));
      return true;
    }
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

}  // namespace pc::sdl
