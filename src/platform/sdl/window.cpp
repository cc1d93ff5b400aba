// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sdl/window.h"

#include "platform/common/backend.h"
#include "platform/common/screen_memory.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/services.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pc::sdl {
namespace {

constexpr std::uint64_t default_frame_us = 16667;
// kbhit in a loop that never waits shows a frame only after this long without one.
constexpr std::uint64_t overdue_us = 50000;
constexpr int max_view = 8192;
// kbhit reads the window's events only this long after they were last read.
constexpr std::uint64_t kbhit_pump_us = 2000;

struct window_state {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // the window's, in pixels; renewed after every size change
  view_rect view{0, 0, 0, 0};
  std::uint32_t mapped[16] = {};  // the palette in the surface's pixel format
  std::int16_t col_of[8192] = {};
  std::int16_t row_of[8192] = {};
  int height = 480;
  std::uint64_t frame_us = default_frame_us;
  std::uint64_t last_present_us = 0;
  std::uint64_t last_pump_us = 0;
  bool redraw = true;  // the window needs painting even if the page did not change
  int windowed_w = 0, windowed_h = 0;
  bool video_started = false;
  std::uint8_t shown[pc::detail::max_height][pc::detail::max_width];  // the page as last uploaded
  char reason[256] = {};
};
window_state win;
input_state in;

// The page goes straight into the window's own surface, only the part that changed:
// a tick changes a few pixels, and a whole frame each time would cost more than the tick.
void surface_changed() {
  win.surface = SDL_GetWindowSurface(win.window);
  if (!win.surface) return;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = pc::sdl::ega_rgb(i);
    win.mapped[i] = SDL_MapRGB(win.surface->format, static_cast<Uint8>(rgb >> 16),
                               static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
  }
  win.view = fit_screen(win.surface->w, win.surface->h);
  // Which page column and row each pixel of the view shows (nearest neighbour).
  const int cols = win.view.w < max_view ? win.view.w : max_view;
  const int rows = win.view.h < max_view ? win.view.h : max_view;
  for (int d = 0; d < cols; ++d) win.col_of[d] = static_cast<std::int16_t>(d * pc::detail::max_width / win.view.w);
  for (int d = 0; d < rows; ++d) win.row_of[d] = static_cast<std::int16_t>(d * win.height / win.view.h);
  win.view.w = cols;
  win.view.h = rows;
  win.redraw = true;
}

// First view pixel showing page index `s` of `n` across `d` view pixels.
int first_view(int s, int n, int d) { return (s * d + n - 1) / n; }

// Paints page rows y0..y1, columns x0..x1 into the surface; returns the view rectangle.
SDL_Rect paint(int x0, int x1, int y0, int y1) {
  const auto& page = pc::detail::page();
  const view_rect& v = win.view;
  const int dx0 = first_view(x0, pc::detail::max_width, v.w);
  const int dx1 = first_view(x1 + 1, pc::detail::max_width, v.w);  // one past
  const int dy0 = first_view(y0, win.height, v.h);
  const int dy1 = first_view(y1 + 1, win.height, v.h);
  SDL_Surface* s = win.surface;
  const int bpp = s->format->BytesPerPixel;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int dy = dy0; dy < dy1; ++dy) {
    const std::uint8_t* src = page.pixels[win.row_of[dy]];
    auto* line = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(v.y + dy) * s->pitch;
    if (bpp == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(line) + v.x;
      for (int dx = dx0; dx < dx1; ++dx) out[dx] = win.mapped[src[win.col_of[dx]] & 15];
    } else {
      for (int dx = dx0; dx < dx1; ++dx)
        std::memcpy(line + (v.x + dx) * bpp, &win.mapped[src[win.col_of[dx]] & 15], static_cast<std::size_t>(bpp));
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return SDL_Rect{v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
}

void present(std::uint64_t now) {
  win.last_present_us = now;  // a frame's turn, taken even when nothing changed
  if (!win.surface || win.redraw) {
    surface_changed();
    if (!win.surface) return;
  }
  const auto& page = pc::detail::page();
  if (win.redraw) {
    SDL_FillRect(win.surface, nullptr, SDL_MapRGB(win.surface->format, 0, 0, 0));
    std::memcpy(win.shown, page.pixels, sizeof win.shown);
    paint(0, pc::detail::max_width - 1, 0, win.height - 1);
    SDL_UpdateWindowSurface(win.window);
    win.redraw = false;
    return;
  }
  int first = -1, last = -1, left = pc::detail::max_width, right = -1;
  for (int y = 0; y < win.height; ++y) {
    if (std::memcmp(win.shown[y], page.pixels[y], pc::detail::max_width) == 0) continue;
    if (first < 0) first = y;
    last = y;
    int a = 0, b = pc::detail::max_width - 1;
    while (win.shown[y][a] == page.pixels[y][a]) ++a;
    while (win.shown[y][b] == page.pixels[y][b]) --b;
    if (a < left) left = a;
    if (b > right) right = b;
    std::memcpy(win.shown[y] + a, page.pixels[y] + a, static_cast<std::size_t>(b - a + 1));
  }
  if (first < 0) return;
  const SDL_Rect r = paint(left, right, first, last);
  if (r.w > 0 && r.h > 0) SDL_UpdateWindowSurfaceRects(win.window, &r, 1);
}

void toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (full) {
    SDL_SetWindowFullscreen(win.window, 0);
    if (win.windowed_w > 0) SDL_SetWindowSize(win.window, win.windowed_w, win.windowed_h);
  } else {
    SDL_GetWindowSize(win.window, &win.windowed_w, &win.windowed_h);
    SDL_SetWindowFullscreen(win.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  win.surface = nullptr;
  win.redraw = true;
}

void push_keys(const key_list& keys) {
  for (int i = 0; i < keys.count; ++i) key_push(in.keys, keys.keys[i]);
}

void window_closed_by_user() {
  in.window_closed = true;
  in.break_pending = true;
  if (win.window) SDL_HideWindow(win.window);
}

void handle(const SDL_Event& e, std::uint64_t now) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat) {  // we make our own repeats, as the PC's keyboard did
        in.last_down_was_repeat = true;
        return;
      }
      in.last_down_was_repeat = false;
      const SDL_Keycode sym = e.key.keysym.sym;
      const std::uint16_t mod = e.key.keysym.mod;
      if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        toggle_fullscreen();
        in.repeat.held = false;
        return;
      }
      const key_list keys = map_key_down(sym, mod);
      push_keys(keys);
      if (is_break_chord(sym, mod)) {
        in.break_pending = true;
        typematic_press(in.repeat, e.key.keysym.scancode, key_list{}, now);
        return;
      }
      typematic_press(in.repeat, e.key.keysym.scancode, keys, now);
      return;
    }
    case SDL_TEXTINPUT: {
      if (in.last_down_was_repeat) return;
      const key_list keys = map_text(e.text.text);
      push_keys(keys);
      typematic_text(in.repeat, keys);
      return;
    }
    case SDL_KEYUP:
      typematic_release(in.repeat, e.key.keysym.scancode);
      return;
    case SDL_QUIT:
      window_closed_by_user();
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: window_closed_by_user(); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: in.repeat.held = false; return;  // no key-up will come
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          win.surface = nullptr;  // a new size gives a new surface
          win.redraw = true;
          win.last_present_us = 0;  // paint at once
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

// SDL_VIDEODRIVER names a driver: take what the user asked for. Otherwise only a driver
// that shows something counts; SDL would fall back to an invisible one.
bool start_video() {
  if (win.video_started) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT is Ctrl-Break, ours to handle
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // where SDL scales for us
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");     // the surface straight to X, no renderer
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");                 // where a renderer is behind it: no vsync
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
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

input_state& input() { return in; }

std::uint64_t now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

view_rect fit_screen(int out_w, int out_h) {
  if (out_w <= 0 || out_h <= 0) return {0, 0, 0, 0};
  int w = 0, h = 0;
  const int scale = out_w / 640 < out_h / 480 ? out_w / 640 : out_h / 480;
  if (scale >= 1) {
    w = 640 * scale;
    h = 480 * scale;
  } else if (out_w * 3 >= out_h * 4) {  // wider than 4:3: bars left and right
    h = out_h;
    w = out_h * 4 / 3;
  } else {
    w = out_w;
    h = out_w * 3 / 4;
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

int screen_height_from_env(const char* value) {
  return value && std::strcmp(value, "640x350") == 0 ? 350 : 480;
}

std::uint32_t ega_rgb(int index) {
  static constexpr std::uint32_t palette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return palette[index & 15];
}

int initial_scale(int usable_w, int usable_h) {
  const int s = usable_w / 640 < usable_h / 480 ? usable_w / 640 : usable_h / 480;
  return s < 1 ? 1 : s;
}

bool window_open() { return win.window != nullptr && !in.window_closed; }

void window_service(std::uint64_t now, bool overdue_only) {
  if (!win.window) return;
  SDL_Event e;
  if (overdue_only && now - win.last_pump_us < kbhit_pump_us) {
    // kbhit once a tick would read the display's connection just after the tick's delay
    // did: not worth its cost. What SDL already holds is taken all the same.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e, now);
    run_repeats(now);
    return;
  }
  win.last_pump_us = now;
  while (SDL_PollEvent(&e)) handle(e, now);
  run_repeats(now);
  const std::uint64_t due = win.last_present_us + (overdue_only ? overdue_us : win.frame_us);
  if (now < due) return;
  if (in.window_closed)
    win.last_present_us = now;
  else
    present(now);
}

void window_wait(int timeout_ms) {
  if (!win.window) return;
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, timeout_ms)) handle(e, now_us());
  window_service(now_us(), false);
}

std::uint64_t window_next_due(std::uint64_t now) {
  std::uint64_t due = win.last_present_us + win.frame_us;
  if (in.repeat.held && in.repeat.keys.count > 0 && in.repeat.next_us < due) due = in.repeat.next_us;
  return due > now ? due : now;
}

}  // namespace pc::sdl

namespace pc::detail {

using pc::sdl::win;

bool backend_open_graphics(int& width, int& height, int& max_colour, const char*& reason) {
  pc::sdl::services_start();
  if (!win.window) {
    if (!pc::sdl::start_video()) {
      reason = win.reason;
      return false;
    }
    // SK_SCREEN=640x350 picks the EGA geometry instead of VGA's (for tests).
    win.height = pc::sdl::screen_height_from_env(std::getenv("SK_SCREEN"));
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, 640, 480};
    const int scale = pc::sdl::initial_scale(usable.w, usable.h);
    win.window = SDL_CreateWindow("STEZKOVKA+", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                  480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win.window) {
      std::snprintf(win.reason, sizeof win.reason, "%s", SDL_GetError());
      reason = win.reason;
      return false;
    }
    SDL_SetWindowMinimumSize(win.window, 160, 120);
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(win.window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate >= 30)
      win.frame_us = 1000000u / static_cast<std::uint64_t>(mode.refresh_rate);
    // The window's surface, no renderer and so no vsync: a tick never waits for the display.
    win.surface = nullptr;
    pc::sdl::surface_changed();
    if (!win.surface) {
      std::snprintf(win.reason, sizeof win.reason, "%s", SDL_GetError());
      reason = win.reason;
      backend_close_graphics();
      return false;
    }
    std::memset(win.shown, 0xFF, sizeof win.shown);  // everything differs: the first frame uploads all
    SDL_StartTextInput();
    win.redraw = true;
    pc::sdl::in.window_closed = false;
    pc::sdl::present(pc::sdl::now_us());
    pc::detail::audio_open();
  }
  width = max_width;
  height = win.height;
  max_colour = 15;
  return true;
}

void backend_close_graphics() {
  if (win.window) SDL_DestroyWindow(win.window);
  win.window = nullptr;
  win.surface = nullptr;
  if (win.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  win.video_started = false;
  pc::sdl::in.repeat.held = false;
}

long backend_time() { return static_cast<long>(std::time(nullptr)); }

}  // namespace pc::detail
