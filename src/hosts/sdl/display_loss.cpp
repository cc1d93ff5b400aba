// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/display_loss.h"

#include "pc/tap_point.h"
#include "hosts/sdl/terminal.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>

namespace pc::sdl {
namespace {

// The program links libX11 itself, and SDL's loading of it by name gives this same
// library: the handlers set here are the ones SDL's connection calls.
Display* display = nullptr;
Window window = 0;
char display_name[128] = "?";
XErrorHandler previous_error_handler = nullptr;
bool watching = false;

[[noreturn]] void display_lost(const char* how) {
  pc::tap::program_ends(pc::tap::program_end::display_lost);  // a recording plays to here
  terminal_restore();
  terminal_end_line();
  std::fprintf(stderr, "Displej %s je ztracen: %s.\n", display_name, how);
  std::fflush(stderr);
  ::_exit(1);
}

// Xlib's own handler prints and calls exit(): the exit handlers would call SDL_Quit on
// the dead connection, which spins or trips an assertion.
int on_io_error(Display*) { display_lost("spojeni se serverem preruseno"); }

#ifdef SK_HAVE_X_IO_ERROR_EXIT_HANDLER
// Where another library's I/O error handler returns, Xlib calls this one in place of exit().
void on_io_error_exit(Display*, void*) { display_lost("spojeni se serverem preruseno"); }
#endif

// Requests on a window that another client destroyed fail; Xlib's handler would exit.
int on_error(Display* d, XErrorEvent* e) {
  if (watching && e->resourceid == window && (e->error_code == BadWindow || e->error_code == BadDrawable))
    display_lost("okno zniceno jinym programem");
  return previous_error_handler ? previous_error_handler(d, e) : 0;
}

// The destruction itself, seen among the window's events before any request fails.
int on_event(void*, SDL_Event* e) {
  if (!watching || e->type != SDL_SYSWMEVENT || !e->syswm.msg || e->syswm.msg->subsystem != SDL_SYSWM_X11)
    return 0;
  const XEvent& x = e->syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == window) display_lost("okno zniceno jinym programem");
  return 0;
}

XErrorHandler handler_before_video = nullptr;
bool guarding = false;

int on_error_after_video(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  return handler_before_video ? handler_before_video(d, e) : 0;
}

}  // namespace

void guard_late_wakeups() {
  if (guarding) return;
  guarding = true;
  handler_before_video = XSetErrorHandler(on_error_after_video);
}

void watch_display(SDL_Window* sdl_window) {
  if (watching || !sdl_window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display = info.info.x11.display;
  window = info.info.x11.window;
  std::snprintf(display_name, sizeof display_name, "%s", DisplayString(display));
  XSetIOErrorHandler(on_io_error);
#ifdef SK_HAVE_X_IO_ERROR_EXIT_HANDLER
  XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
#endif
  previous_error_handler = XSetErrorHandler(on_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_AddEventWatch(on_event, nullptr);
  watching = true;
}

void unwatch_display() {
  if (!watching) return;
  watching = false;
  SDL_DelEventWatch(on_event, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  // SDL's own handler again: a later start of the video saves whatever is set now.
  XSetErrorHandler(previous_error_handler);
  previous_error_handler = nullptr;
  window = 0;
}

}  // namespace pc::sdl
