// SPDX-License-Identifier: GPL-2.0-or-later
// The presenter: a frame's changed rectangles copied from the game's thread into a
// picture of its own, scaled from there into the window's surface (only what changed,
// each rectangle on its own, so two heads far apart cost two small rectangles and not
// one box around both) and handed to the server at its time.
#include "hosts/sdl/presenter.h"

#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/sharp_paint.h"
#include "hosts/sdl/window_state.h"

#include <sys/prctl.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace pc::sdl {
namespace {

using pc::detail::max_height;
using pc::detail::max_width;
using pc::detail::page_rect;

// Shared with the game's thread, under `lock`: the frame waiting to be shown.
std::mutex lock;
std::condition_variable wake;      // a frame handed over, or the end
std::condition_variable settled;   // a frame shown
picture_row handed[max_height];    // the game's pixels as of the last frame handed over
pc::detail::page_changes waiting{};  // rectangles of `handed` not yet shown
bool waiting_whole = false;
bool frame_waiting = false;
bool showing = false;
int handed_height = max_height;
std::uint64_t due_us = 0;
bool stopping = false;
constexpr std::uint64_t never = UINT64_MAX;
// Beats in a row without a frame after which the page is taken to stand: the presenter
// then sleeps until a frame is handed over, and an idle game costs it no wake-up.
constexpr int empty_beats_kept = 2;
std::uint64_t sleeping_until_us = 0;  // the presenter sleeps until then (never: until woken); 0: awake
std::uint64_t beat_us = 0;            // the display's period
presenter_counts counts;
constexpr std::size_t kept_frames = 4096;
shown_frame shown_log[kept_frames];
std::size_t log_first = 0, log_count = 0;

SDL_Thread* thread = nullptr;
SDL_Window* target = nullptr;

// The presenter's own, apart from the window's record: the picture as it shows it, and
// which picture column and row each pixel of the view shows (nearest neighbour).
picture_row shown[max_height];
std::int16_t col_of[max_view];
std::int16_t row_of[max_view];
int mapped_height = 0;
bool repaint_owed = true;  // the surface could not be had or updated: paint it all anew
// Scale fit between whole multiples: the sharp painter's tables (sharp_paint.h).
bool sharp = false;
sharp_axis sharp_cols, sharp_rows;
std::uint32_t palette_rgb[16];

// First view pixel showing picture index `s` of `n` across `d` view pixels.
int first_view(int s, int n, int d) { return (s * d + n - 1) / n; }

// A new surface (after a size change), or a picture of another height: the palette in
// the surface's format and the view's place, for the whole window.
bool take_surface(int height) {
  win.surface = SDL_GetWindowSurface(target);
  if (!win.surface) return false;
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = ega_rgb(i);
    win.mapped[i] = SDL_MapRGB(win.surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                               static_cast<Uint8>(rgb));
  }
  view_rect v = fit_screen(win.surface->w, win.surface->h);
  sharp = false;
  if (sharp_fit_wanted(host_settings_asked().scale, (SDL_GetWindowFlags(target) & SDL_WINDOW_FULLSCREEN) != 0)) {
    const pc::detail::sharp_view sv = pc::detail::sharp_screen(win.surface->w, win.surface->h, max_width, height);
    v = sv.box;
    if (!sv.exact && v.w <= max_view && v.h <= max_view) {
      sharp = true;
      build_sharp_axis(sharp_cols, max_width, v.w, sv.factor_x);
      build_sharp_axis(sharp_rows, height, v.h, sv.factor_y);
      for (int i = 0; i < 16; ++i) palette_rgb[i] = ega_rgb(i);
    }
  }
  const int cols = v.w < max_view ? v.w : max_view;
  const int rows = v.h < max_view ? v.h : max_view;
  for (int d = 0; d < cols; ++d) col_of[d] = static_cast<std::int16_t>(d * max_width / v.w);
  for (int d = 0; d < rows; ++d) row_of[d] = static_cast<std::int16_t>(d * height / v.h);
  v.w = cols;
  v.h = rows;
  win.view = v;
  mapped_height = height;
  return true;
}

// Paints picture rows y0..y1, columns x0..x1 into the surface; returns the view
// rectangle. Each picture row is scaled into the first window row that shows it and
// copied to the others: at 4x that is a quarter of the lookups.
SDL_Rect paint(int x0, int x1, int y0, int y1) {
  const view_rect& v = win.view;
  if (sharp) return sharp_paint(win.surface, v, shown, mapped_height, sharp_cols, sharp_rows, palette_rgb, x0, x1, y0, y1);
  if (y1 >= mapped_height) y1 = mapped_height - 1;
  const int dx0 = first_view(x0, max_width, v.w);
  const int dx1 = first_view(x1 + 1, max_width, v.w);  // one past
  const int dy0 = first_view(y0, mapped_height, v.h);
  const int dy1 = first_view(y1 + 1, mapped_height, v.h);
  if (dx1 <= dx0 || dy1 <= dy0) return SDL_Rect{0, 0, 0, 0};
  SDL_Surface* s = win.surface;
  const int bpp = s->format->BytesPerPixel;
  const auto row_bytes = static_cast<std::size_t>(dx1 - dx0) * static_cast<std::size_t>(bpp);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  auto* pixels = static_cast<std::uint8_t*>(s->pixels);
  const std::uint8_t* scaled = nullptr;  // the window row last scaled, and from which picture row
  int scaled_from = -1;
  for (int dy = dy0; dy < dy1; ++dy) {
    std::uint8_t* line = pixels + static_cast<std::ptrdiff_t>(v.y + dy) * s->pitch + (v.x + dx0) * bpp;
    const int from = row_of[dy];
    if (from == scaled_from) {
      std::memcpy(line, scaled, row_bytes);
      continue;
    }
    const std::uint8_t* src = shown[from];
    if (bpp == 4) {
      auto* out = reinterpret_cast<std::uint32_t*>(line);
      for (int dx = dx0; dx < dx1; ++dx) *out++ = win.mapped[src[col_of[dx]] & 15];
    } else {
      std::uint8_t* out = line;
      for (int dx = dx0; dx < dx1; ++dx, out += bpp)
        std::memcpy(out, &win.mapped[src[col_of[dx]] & 15], static_cast<std::size_t>(bpp));
    }
    scaled = line;
    scaled_from = from;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return SDL_Rect{v.x + dx0, v.y + dy0, dx1 - dx0, dy1 - dy0};
}

// Off the lock: the frame into the surface and to the server (which may take long).
void show(const pc::detail::page_changes& changed, bool whole, int height) {
  if (whole || repaint_owed || height != mapped_height || !win.surface) {
    repaint_owed = true;
    if (!take_surface(height)) return;
    SDL_FillRect(win.surface, nullptr, win.mapped[0]);
    paint(0, max_width - 1, 0, height - 1);
    if (SDL_UpdateWindowSurface(target) == 0) repaint_owed = false;
    return;
  }
  SDL_Rect out[pc::detail::max_page_rects];
  int n = 0;
  for (int i = 0; i < changed.count; ++i) {
    const page_rect& r = changed.rects[i];
    const SDL_Rect painted = paint(r.x0, r.x1, r.y0, r.y1);
    if (painted.w > 0 && painted.h > 0) out[n++] = painted;
  }
  // A surface made stale by a size change on the game's thread: all of it anew, next time.
  if (n > 0 && SDL_UpdateWindowSurfaceRects(target, out, n) != 0) repaint_owed = true;
}

std::chrono::steady_clock::time_point system_time_of(std::uint64_t game_us) {
  const std::uint64_t ns = game_us * 1000u + game_clock_lag_ns();
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

// Under `lock`: the game's thread wakes the presenter only when it sleeps past the time
// a new frame is due; a frame for the beat it already sleeps to costs no wake-up.
void wake_for(std::uint64_t show_at_us) {
  if (sleeping_until_us != 0 && show_at_us < sleeping_until_us) wake.notify_one();
}

int present_frames(void*) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // on the beat to the microsecond
  // Ahead of the machine's other work where the system allows it (as SDL's audio thread
  // is): a busy machine then delays the frame less. It wakes 60 times a second at most.
  SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
  pc::detail::page_changes changed{};
  std::unique_lock<std::mutex> hold(lock);
  std::uint64_t next_beat_us = 0;  // while the page changes, the next frame is due then
  int empty_beats = 0;             // beats in a row that brought no frame
  for (;;) {
    if (stopping) return 0;
    if (!frame_waiting) {
      // The next beat's frame is handed over just before it falls: sleep to it rather
      // than be woken for it. Nothing by then: the page stands, sleep until a frame.
      sleeping_until_us = next_beat_us != 0 ? next_beat_us : never;
      if (next_beat_us != 0)
        wake.wait_until(hold, system_time_of(next_beat_us));
      else
        wake.wait(hold);
      sleeping_until_us = 0;
      if (next_beat_us != 0 && !frame_waiting) {
        const std::uint64_t now = game_clock_us();
        if (now >= next_beat_us) {
          // A beat with no new picture: with ticks slower than the refresh one in a few
          // has none, and the next brings one. Sleeping on to that beat costs no more
          // than being woken for its frame (which would then sleep again to the beat);
          // only a page that stands a few beats is slept on until a frame comes.
          if (++empty_beats > empty_beats_kept) {
            next_beat_us = 0;
          } else {
            while (next_beat_us <= now) next_beat_us += beat_us;
          }
        }
      }
      continue;
    }
    // Not before its time: the picture was handed over at the start of the game's wait
    // and stands until the wait's end, whatever the beat inside it.
    const std::uint64_t due = due_us;
    if (game_clock_us() < due) {
      sleeping_until_us = due;
      wake.wait_until(hold, system_time_of(due));
      sleeping_until_us = 0;
      continue;  // woken early by a sooner frame (or the end): look again
    }
    const bool whole = waiting_whole;
    const int height = handed_height;
    if (whole) {
      std::memcpy(shown, handed, sizeof(picture_row) * static_cast<std::size_t>(height));
    } else {
      for (int i = 0; i < waiting.count; ++i) {
        const page_rect& r = waiting.rects[i];
        for (int y = r.y0; y <= r.y1 && y < height; ++y)
          std::memcpy(&shown[y][r.x0], &handed[y][r.x0], static_cast<std::size_t>(r.x1 - r.x0 + 1));
      }
    }
    changed = waiting;
    waiting = pc::detail::page_changes{};
    waiting_whole = false;
    frame_waiting = false;
    showing = true;
    hold.unlock();
    const std::uint64_t began = game_clock_us();
    show(changed, whole, height);
    display_talked_to();
    const std::uint64_t done = game_clock_us();
    hold.lock();
    showing = false;
    ++counts.shown;
    next_beat_us = due + beat_us;
    empty_beats = 0;
    shown_log[(log_first + log_count) % kept_frames] = shown_frame{due, began, done};
    if (log_count < kept_frames) ++log_count;
    else log_first = (log_first + 1) % kept_frames;
    settled.notify_all();
  }
}

}  // namespace

void presenter_start(SDL_Window* window) {
  if (thread) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    target = window;
    beat_us = win.frame_us;
    stopping = false;
    frame_waiting = false;
    waiting = pc::detail::page_changes{};
    waiting_whole = false;
    repaint_owed = true;
    mapped_height = 0;
  }
  // SDL's threads keep the terminal's signals away from themselves; the job-control
  // signals must stay with the game's thread too.
  const job_signals_held quiet;
  thread = SDL_CreateThread(present_frames, "sk-frames", nullptr);
}

void presenter_stop() {
  if (!thread) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    stopping = true;
  }
  wake.notify_one();
  SDL_WaitThread(thread, nullptr);
  thread = nullptr;
  target = nullptr;
  win.surface = nullptr;
}

void hand_over(const picture_row* pixels, int height, const page_rect* rects, int count, bool whole,
               std::uint64_t show_at_us) {
  if (!thread) return;
  if (height > max_height) height = max_height;
  {
    std::lock_guard<std::mutex> hold(lock);
    ++counts.handed;
    if (frame_waiting || showing) ++counts.merged;
    if (whole || height != handed_height) {
      std::memcpy(handed, pixels, sizeof(picture_row) * static_cast<std::size_t>(height));
      waiting_whole = true;
      waiting.count = 0;
    } else {
      for (int i = 0; i < count; ++i) {
        const page_rect& r = rects[i];
        for (int y = r.y0; y <= r.y1 && y < height; ++y)
          std::memcpy(&handed[y][r.x0], &pixels[y][r.x0], static_cast<std::size_t>(r.x1 - r.x0 + 1));
        if (!waiting_whole) pc::detail::add_change(waiting, r);
      }
    }
    handed_height = height;
    // A frame still waiting keeps its earlier time: it is late already, or due first.
    if (!frame_waiting || show_at_us < due_us) due_us = show_at_us;
    frame_waiting = true;
    wake_for(due_us);
  }
}

bool presenter_hurry(std::uint64_t show_at_us) {
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!frame_waiting) return false;
    if (show_at_us < due_us) due_us = show_at_us;
    wake_for(due_us);
  }
  return true;
}

bool presenter_settle(int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock);
  if (!thread) return true;
  return settled.wait_for(hold, std::chrono::milliseconds(timeout_ms), [] { return !frame_waiting && !showing; });
}

std::size_t take_shown_frames(shown_frame* out, std::size_t max) {
  std::lock_guard<std::mutex> hold(lock);
  std::size_t n = 0;
  while (log_count > 0 && n < max) {
    out[n++] = shown_log[log_first];
    log_first = (log_first + 1) % kept_frames;
    --log_count;
  }
  return n;
}

presenter_counts presenter_statistics() {
  std::lock_guard<std::mutex> hold(lock);
  return counts;
}

}  // namespace pc::sdl
