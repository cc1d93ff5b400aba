// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/gamepads.h"

#include <SDL2/SDL.h>

#include "pc/input_hint_state.h"
#include "pc/pad_keys.h"
#include "pc/pad_seats.h"
#include "hosts/sdl/pad_arrivals.h"
#include "hosts/sdl/pause.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {
namespace {

using pc::detail::pad_button;

// Who sits where (pc/pad_seats.h), by SDL's instance ids; each seat's open controller.
pc::detail::pad_seats seats;
// Indexed by seat; null where the seat is empty or its pad did not open. Whatever is open here is
// closed by let_go or gamepads_close.
SDL_GameController* controllers[pc::detail::pad_seat_count] = {};
bool listening = false;

// SDL opens a controller by its device index, which shifts as pads come and go, while the seats
// keep the lasting instance id; so the index is looked up afresh for each opening. -1: the pad has
// gone meanwhile.
int device_of(SDL_JoystickID id) {
  for (int d = 0; d < SDL_NumJoysticks(); ++d)
    if (SDL_JoystickGetDeviceInstanceID(d) == id) return d;
  return -1;
}

// Declared ahead because open_seat and let_go call each other: a pad that fails to open leaves its
// seat, and one waiting for a place is then opened there.
void let_go(SDL_JoystickID id);

// Pad `id` took `seat`: open it; one that cannot be opened gives the seat up again.
void open_seat(int seat, SDL_JoystickID id) {
  const int device = device_of(id);
  SDL_GameController* c = device >= 0 ? SDL_GameControllerOpen(device) : nullptr;
  controllers[seat] = c;
  if (!c) let_go(id);
}

void take(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // A negative id is SDL's error. A pad already seated is passed over, so that being announced
  // twice does not open it twice.
  if (id < 0 || pc::detail::pad_seat_of(seats, id) >= 0) return;
  const int seat = pc::detail::pad_arrived(seats, id);
  if (seat >= 0) open_seat(seat, id);
}

void let_go(SDL_JoystickID id) {
  const int seat = pc::detail::pad_seat_of(seats, id);
  if (seat >= 0 && controllers[seat]) SDL_GameControllerClose(controllers[seat]);
  if (seat >= 0) controllers[seat] = nullptr;
  // A pad that was waiting for a place takes this one.
  const int next = pc::detail::pad_left(seats, id);
  if (next != pc::detail::no_pad) open_seat(seat, next);
}

// Events carry the instance id. A seat counts only while its controller is open; -1 makes the
// caller drop the event.
int place_of(SDL_JoystickID id) {
  const int seat = pc::detail::pad_seat_of(seats, id);
  return seat >= 0 && controllers[seat] ? seat : -1;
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

// Buttons without a meaning are dropped before the pause is asked, so they cannot end it. The same
// way serves the stick, whose movements arrive here as buttons.
void press(int place, pad_button button) {
  if (button == pad_button::other) return;
  if (pause_ends_with_key()) return;  // the key that ends a pause is swallowed
  pc::detail::key_push_all(input().keys, pc::detail::pad_press_keys(input().keys, place, button));
}

}  // namespace

void gamepads_open() {
  if (listening) return;
  // If SDL cannot start the subsystem, listening stays false: the polls and gamepads_close do
  // nothing, and a later call tries again.
  listening = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (listening) pad_arrivals_start();
}

void gamepads_close() {
  if (!listening) return;
  // By reference, so that the array's own entry is cleared. The controllers are closed while the
  // subsystem still runs, hence before it is quit below.
  for (SDL_GameController*& c : controllers) {
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
  }
  seats = pc::detail::pad_seats{};
  pad_arrivals_stop();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  listening = false;
}

bool gamepads_polled(std::uint64_t now_us) { return listening && pad_arrivals_service(now_us); }

// UINT64_MAX puts no limit on the caller's wait.
std::uint64_t gamepads_next_look(std::uint64_t now_us) {
  return listening ? pad_arrivals_next_look(now_us) : UINT64_MAX;
}

// True means the event is used up, even if it came from a pad without a seat and pressed nothing;
// false leaves it to the caller.
bool gamepad_takes(const SDL_Event& e) {
  if (listening && pad_arrival_takes(e, now_us())) return true;
  switch (e.type) {
    // The same field differs by event: here SDL gives a device index, on removal an instance id.
    // That is why take translates it and let_go does not.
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
      // Each seat has its own stick record, carried from one movement to the next. Only the left
      // stick is read; the right one and the triggers are swallowed.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        press(i, pc::detail::stick_moved(seats.sticks[i], stick_axis::x, e.caxis.value));
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        press(i, pc::detail::stick_moved(seats.sticks[i], stick_axis::y, e.caxis.value));
      return true;
    }
    // Only presses make keys, so a release is taken and nothing is pushed.
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;
    default:
      return false;
  }
}

}  // namespace pc::sdl
