// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/layout_digits.h"

#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace pc::sdl {

bool layout_types_digits_with_shift(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  // The key of the digit 1 is X's keycode 10 on every server with evdev key codes.
  constexpr KeyCode key_of_1 = 10;
  XkbStateRec state;
  const unsigned group = XkbGetState(display, XkbUseCoreKbd, &state) == Success ? state.group : 0;
  const KeySym plain = XkbKeycodeToKeysym(display, key_of_1, static_cast<int>(group), 0);
  const KeySym shifted = XkbKeycodeToKeysym(display, key_of_1, static_cast<int>(group), 1);
  return plain != XK_1 && shifted == XK_1;
#else
  (void)window;
  return false;
#endif
}

}  // namespace pc::sdl
