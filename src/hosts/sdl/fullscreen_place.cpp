// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/fullscreen_place.h"

#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace pc::sdl {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// A window manager of today says so on the root window (EWMH).
bool window_manager_runs(Display* display) {
  // With only-if-exists set, the atom comes back None when no client of this server has ever used
  // the name, and the property need not be asked for.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The call also succeeds when the root window has no such property: the type is then None and
  // the count 0, so success alone proves nothing and all three are tested.
  const int got = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &count, &after, &data);
  const bool runs = got == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return runs;
}
#endif

}  // namespace

void place_fullscreen_without_wm(SDL_Window* window, bool full) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // SDL fills in the record only for the version written into it beforehand.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (window_manager_runs(display)) return;
  const int index = SDL_GetWindowDisplayIndex(window);
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0) return;
  if (full) {
    XMoveResizeWindow(display, info.info.x11.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XRaiseWindow(display, info.info.x11.window);
  } else {
    // Back from full screen the window is centred on its display: a 640 wide window on a 1920 wide
    // display that begins at x = 1920 goes to 1920 + (1920 - 640) / 2 = 2560.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    XMoveWindow(display, info.info.x11.window, bounds.x + (bounds.w - w) / 2, bounds.y + (bounds.h - h) / 2);
  }
  // Xlib only queues these requests; the flush sends them now, without waiting for an answer.
  XFlush(display);
#else
  (void)window;
  (void)full;
#endif
}

}  // namespace pc::sdl
