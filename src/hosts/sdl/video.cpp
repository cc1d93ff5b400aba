// SPDX-License-Identifier: GPL-2.0-or-later
// Opening the video and the window, and closing them again.
#include "pc/backend.h"
#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/fullscreen_place.h"
#include "pc/kept_choices.h"
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/notices.h"
#include "hosts/sdl/network_play.h"
#include "hosts/sdl/gamepads.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_icon.h"
#include "hosts/sdl/window_state.h"
#include "hosts/sdl/frame_beat.h"
#include "hosts/sdl/presenter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pc::sdl {

window_state win;
input_state in;

namespace {

// The desktop entry, the icon and the metadata are named by this id; docks and task bars
// find them through the window's class (X11) or application id (Wayland).
constexpr const char* app_id = SK_APP_ID;

// SDL_VIDEODRIVER names a driver: take what the user asked for. Otherwise only a driver
// that shows something counts; SDL would fall back to an invisible one.
bool start_video() {
  if (win.video_started) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT is Ctrl-Break, ours to handle
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // where SDL scales for us
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");     // the surface straight to X, no renderer
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");                 // where a renderer is behind it: no vsync
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  // SDL 2.26 reads the window class from these when the video starts; one the user set stays.
  ::setenv("SDL_VIDEO_X11_WMCLASS", app_id, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", app_id, 0);
  guard_late_wakeups();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::snprintf(win.reason, sizeof win.reason, "%s", SDL_GetError());
      return false;
    }
    win.video_started = true;
    return true;
  }
  char first_error[200] = {};
  const int n = SDL_GetNumVideoDrivers();
  for (int i = 0; i < n; ++i) {
    const char* name = SDL_GetVideoDriver(i);
    // These start without any display and show nothing.
    if (!name || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
        std::strcmp(name, "evdev") == 0)
      continue;
    if (std::strcmp(name, "wayland") == 0 && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR"))
      continue;  // no compositor to find, and it would complain on stderr
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      win.video_started = true;
      return true;
    }
    if (!first_error[0]) {
      // The subsystem's clean-up overwrote the reason; the driver alone tells it again.
      if (SDL_VideoInit(name) == 0) SDL_VideoQuit();
      std::snprintf(first_error, sizeof first_error, "%s", SDL_GetError());
    }
  }
  const bool no_display = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  std::snprintf(win.reason, sizeof win.reason, "%s%s", first_error[0] ? first_error : "No video driver",
                no_display ? " (no display: DISPLAY is not set)" : "");
  return false;
}

}  // namespace

int screen_height_from_env(const char* value) {
  return value && std::strcmp(value, "640x350") == 0 ? 350 : 480;
}

int initial_scale(int usable_w, int usable_h) {
  const int s = usable_w / 640 < usable_h / 480 ? usable_w / 640 : usable_h / 480;
  return s < 1 ? 1 : s;
}

int window_scale(int asked_scale, int usable_w, int usable_h) {
  const int largest = initial_scale(usable_w, usable_h);
  return asked_scale >= 1 && asked_scale <= largest ? asked_scale : largest;
}

bool below_minimum(int w, int h) { return w < min_window_w || h < min_window_h; }

bool sharp_fit_wanted(int asked_scale, bool fullscreen) {
  // A whole scale asked for holds everywhere; unasked, full screen fills the screen.
  return asked_scale == pc::scale_fit || (fullscreen && asked_scale == 0);
}

bool open_window(const char*& reason) {
  if (win.window) return true;
  const job_signals_held quiet;  // SDL's threads start without the job-control signals
  if (!start_video()) {
    reason = win.reason;
    return false;
  }
  const pc::host_settings& asked = host_settings_asked();
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 640, 480};
  const int scale = window_scale(asked.scale, usable.w, usable.h);
  if (asked.scale > scale) {
    char line[160];
    std::snprintf(line, sizeof line, "sk: the screen (%d x %d) holds the window at scale %d at most, not %d",
                  usable.w, usable.h, scale, asked.scale);
    notice(line);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (asked.fullscreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int w = 640 * scale, h = 480 * scale;
  if (asked.scale == pc::scale_fit) {
    // The largest 4:3 window the screen holds.
    const pc::detail::view_rect box = pc::detail::sharp_screen(usable.w, usable.h, 640, 480).box;
    w = box.w < min_window_w ? min_window_w : box.w;
    h = box.h < min_window_h ? min_window_h : box.h;
  }
  if (asked.scale == 0 && asked.width > 0 && asked.height > 0) {
    // The size kept from the last start, as far as the screen holds it.
    w = asked.width < usable.w ? asked.width : usable.w;
    h = asked.height < usable.h ? asked.height : usable.h;
    if (w < min_window_w) w = min_window_w;
    if (h < min_window_h) h = min_window_h;
  }
  win.window = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!win.window) {
    std::snprintf(win.reason, sizeof win.reason, "%s", SDL_GetError());
    reason = win.reason;
    return false;
  }
  // Alt+Enter from full screen comes back to the size the window would have had.
  win.windowed_w = w;
  win.windowed_h = h;
  pc::keep_window({w, h, asked.fullscreen == 1 ? 1 : 0});
  SDL_SetWindowMinimumSize(win.window, min_window_w, min_window_h);
  set_window_icon(win.window);
  // Frames at the display's own refresh; SK_REFRESH_HZ stands in for a display that
  // cannot change its rate (the benchmarks' virtual one).
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(win.window);
  const int reported = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
  win.frame_us = refresh_period_us(reported, std::getenv("SK_REFRESH_HZ"));
  // The window's surface, no renderer and so no vsync; the presenter's thread owns it,
  // and a tick never waits for the display.
  if (!SDL_GetWindowSurface(win.window)) {
    std::snprintf(win.reason, sizeof win.reason, "%s", SDL_GetError());
    reason = win.reason;
    pc::detail::backend_close_graphics();
    return false;
  }
  if (asked.fullscreen == 1) place_fullscreen_without_wm(win.window, true);
  win.redraw = true;
  presenter_start(win.window);
  SDL_StopTextInput();  // keys are read by their place, never as text
  in.window_closed = false;
  watch_display(win.window);
  return true;
}

void keep_minimum_size() {
  if (!win.window || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN)) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  // Without a window manager to honour the hint, the size is put right here.
  if (below_minimum(w, h))
    SDL_SetWindowSize(win.window, w < min_window_w ? min_window_w : w, h < min_window_h ? min_window_h : h);
}

}  // namespace pc::sdl

namespace pc::detail {

using pc::sdl::win;

bool backend_open_graphics(int& width, int& height, int& max_colour, const char*& reason) {
  pc::sdl::services_start();
  const pc::sdl::job_signals_held quiet;  // SDL's threads start without the job-control signals
  const bool was_open = win.window != nullptr;
  if (!pc::sdl::open_window(reason)) return false;
  if (!was_open || pc::sdl::text_view_shown()) {
    // SK_SCREEN=640x350 picks the EGA geometry instead of VGA's (for tests).
    win.height = pc::sdl::screen_height_from_env(std::getenv("SK_SCREEN"));
    pc::sdl::show_graphics_view();
    win.redraw = true;  // the page's rows map anew; the first frame paints it all
    const std::uint64_t now = pc::sdl::now_us();
    pc::sdl::present(now, now);
    // --nosound: no device at all; the speaker's state still changes, silently.
    if (!pc::sdl::host_settings_asked().no_sound) pc::detail::audio_open();
    pc::sdl::gamepads_open();
  }
  width = max_width;
  height = win.height;
  max_colour = 15;
  return true;
}

void backend_close_graphics() {
  if (win.window && pc::sdl::console_in_window()) {
    // The window is the text console: it stays, now showing the text mode.
    pc::sdl::show_text_view();
    pc::sdl::in.repeat.held = false;
    return;
  }
  pc::sdl::unwatch_display();
  pc::sdl::gamepads_close();
  pc::sdl::presenter_stop();
  if (win.window) SDL_DestroyWindow(win.window);
  win.window = nullptr;
  if (win.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  win.video_started = false;
  pc::sdl::in.repeat.held = false;
}

long backend_time() { return sdl::network_on() ? sdl::network_time() : static_cast<long>(std::time(nullptr)); }

}  // namespace pc::detail
