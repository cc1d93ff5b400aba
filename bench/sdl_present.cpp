// SPDX-License-Identifier: GPL-2.0-or-later
// What handing a frame to the display server costs the thread that hands it, three ways:
//   surface   the page's changes scaled into the window's surface and
//             SDL_UpdateWindowSurfaceRects on the same thread (the server is waited for)
//   thread    the changes copied for a thread of its own, which does the above; the
//             caller only copies and signals, and a frame the thread is still busy with
//             when the next is due is merged into the next one
//   renderer  SDL's renderer: the changes into a streaming texture, the texture onto the
//             window, SDL_RenderPresent
// and what reading the window's events (SDL_PumpEvents) costs the caller meanwhile.
// At 60 frames a second for a few seconds each, at the window sizes given (1x, 2x, 4x of
// 640 x 480). Each frame changes what two heads at full speed change in 16 ticks, and
// every 60th frame the whole page (a new round). Run it on a display with and without
// something reading the screen (bench/present_under_load.sh does both).
// Usage: bench_sdl_present [SECONDS] [SCALES...]   e.g. bench_sdl_present 5 1 2 4
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int page_w = 640, page_h = 480;
constexpr int frames_per_round = 60;
constexpr std::uint64_t frame_ns = 16'666'667;
std::uint8_t page[page_h][page_w];
const std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

struct rect {
  int x, y, w, h;
};

// Frame i's changes in page pixels: two heads 16 pixels on, or the whole page.
std::vector<rect> changes_of(int i) {
  if (i % frames_per_round == 0) {
    for (int y = 0; y < page_h; ++y) std::memset(page[y], (y % 40 == 0) ? 15 : 0, page_w);
    return {{0, 0, page_w, page_h}};
  }
  const int step = i % frames_per_round;
  const int gx = 100 + step * 7, by = 300 - step * 3;
  for (int x = gx; x < gx + 16; ++x) page[200][x] = 10;
  for (int y = by; y < by + 16; ++y) page[y][400] = 9;
  return {{gx, 200, 16, 1}, {400, by, 1, 16}};
}

// Page rectangle `r` scaled into `pixels` (32-bit, `pitch` bytes a row) at `scale`.
void scale_into(std::uint8_t* pixels, int pitch, int scale, const rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y * scale) * pitch) + r.x * scale;
    for (int x = r.x; x < r.x + r.w; ++x)
      for (int k = 0; k < scale; ++k) *row++ = palette[page[y][x]];
    for (int k = 1; k < scale; ++k)
      std::memcpy(pixels + static_cast<std::ptrdiff_t>(y * scale + k) * pitch + r.x * scale * 4,
                  pixels + static_cast<std::ptrdiff_t>(y * scale) * pitch + r.x * scale * 4,
                  static_cast<std::size_t>(r.w * scale) * 4);
  }
}

void surface_frame(SDL_Window* w, int scale, const std::vector<rect>& rects) {
  SDL_Surface* s = SDL_GetWindowSurface(w);
  std::vector<SDL_Rect> out;
  for (const rect& r : rects) {
    scale_into(static_cast<std::uint8_t*>(s->pixels), s->pitch, scale, r);
    out.push_back({r.x * scale, r.y * scale, r.w * scale, r.h * scale});
  }
  SDL_UpdateWindowSurfaceRects(w, out.data(), static_cast<int>(out.size()));
}

struct figures {
  std::vector<double> caller_ms, presenter_ms, pump_ms;
  int merged = 0;
};

void report(const char* path, int scale, const char* extra, figures& f) {
  auto line = [](std::vector<double>& v, const char* who) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))]; };
    std::printf("    %-10s %4zu frames: mean %.3f median %.3f p99 %.3f max %.3f ms\n", who, v.size(),
                sum / static_cast<double>(v.size()), at(0.5), at(0.99), v.back());
  };
  std::printf("  %-8s %dx (%d x %d)%s\n", path, scale, page_w * scale, page_h * scale, extra);
  line(f.caller_ms, "caller");
  line(f.presenter_ms, "presenter");
  line(f.pump_ms, "event pump");
  if (!f.presenter_ms.empty()) std::printf("    frames merged into the next (presenter still busy): %d\n", f.merged);
}

template <class Frame>
void paced(double seconds, Frame frame) {
  const int n = static_cast<int>(seconds * 60);
  std::uint64_t due = now_ns();
  for (int i = 0; i < n; ++i) {
    due += frame_ns;
    frame(i);
    while (now_ns() < due) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

SDL_Window* window_of(int scale, Uint32 flags) {
  SDL_Window* w = SDL_CreateWindow("present bench", 0, 0, page_w * scale, page_h * scale, flags);
  SDL_PumpEvents();
  SDL_Delay(200);
  SDL_PumpEvents();
  return w;
}

void run_surface(int scale, double seconds) {
  SDL_Window* w = window_of(scale, 0);
  figures f;
  paced(seconds, [&](int i) {
    const std::vector<rect> rects = changes_of(i);
    const std::uint64_t p0 = now_ns();
    SDL_PumpEvents();
    f.pump_ms.push_back(static_cast<double>(now_ns() - p0) / 1e6);
    const std::uint64_t t0 = now_ns();
    surface_frame(w, scale, rects);
    f.caller_ms.push_back(static_cast<double>(now_ns() - t0) / 1e6);
  });
  report("surface", scale, "", f);
  SDL_DestroyWindow(w);
}

void run_thread(int scale, double seconds) {
  SDL_Window* w = window_of(scale, 0);
  figures f;
  std::mutex m;
  std::condition_variable cv;
  std::vector<rect> pending;
  static std::uint8_t shared[page_h][page_w];
  bool stop = false, busy = false;
  std::thread presenter([&] {
    static std::uint8_t mine[page_h][page_w];
    std::unique_lock<std::mutex> hold(m);
    for (;;) {
      cv.wait(hold, [&] { return stop || !pending.empty(); });
      if (stop) return;
      std::vector<rect> rects;
      rects.swap(pending);
      for (const rect& r : rects)
        for (int y = r.y; y < r.y + r.h; ++y) std::memcpy(&mine[y][r.x], &shared[y][r.x], static_cast<std::size_t>(r.w));
      busy = true;
      hold.unlock();
      const std::uint64_t t0 = now_ns();
      // The presenter scales its own copy: the page itself stays the caller's.
      SDL_Surface* s = SDL_GetWindowSurface(w);
      std::vector<SDL_Rect> out;
      for (const rect& r : rects) {
        for (int y = r.y; y < r.y + r.h; ++y) {
          auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                       static_cast<std::ptrdiff_t>(y * scale) * s->pitch) +
                      r.x * scale;
          for (int x = r.x; x < r.x + r.w; ++x)
            for (int k = 0; k < scale; ++k) *row++ = palette[mine[y][x]];
          for (int k = 1; k < scale; ++k)
            std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y * scale + k) * s->pitch +
                            r.x * scale * 4,
                        static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y * scale) * s->pitch +
                            r.x * scale * 4,
                        static_cast<std::size_t>(r.w * scale) * 4);
        }
        out.push_back({r.x * scale, r.y * scale, r.w * scale, r.h * scale});
      }
      SDL_UpdateWindowSurfaceRects(w, out.data(), static_cast<int>(out.size()));
      const double ms = static_cast<double>(now_ns() - t0) / 1e6;
      hold.lock();
      busy = false;
      f.presenter_ms.push_back(ms);
    }
  });
  paced(seconds, [&](int i) {
    const std::vector<rect> rects = changes_of(i);
    const std::uint64_t p0 = now_ns();
    SDL_PumpEvents();
    f.pump_ms.push_back(static_cast<double>(now_ns() - p0) / 1e6);
    const std::uint64_t t0 = now_ns();
    {
      std::lock_guard<std::mutex> hold(m);
      if (!pending.empty() || busy) ++f.merged;
      for (const rect& r : rects) {
        for (int y = r.y; y < r.y + r.h; ++y) std::memcpy(&shared[y][r.x], &page[y][r.x], static_cast<std::size_t>(r.w));
        pending.push_back(r);
      }
    }
    cv.notify_one();
    f.caller_ms.push_back(static_cast<double>(now_ns() - t0) / 1e6);
  });
  {
    std::lock_guard<std::mutex> hold(m);
    stop = true;
  }
  cv.notify_one();
  presenter.join();
  report("thread", scale, "", f);
  SDL_DestroyWindow(w);
}

void run_renderer(int scale, double seconds) {
  SDL_Window* w = window_of(scale, 0);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  if (!r) {
    std::printf("  renderer %dx: none (%s)\n", scale, SDL_GetError());
    SDL_DestroyWindow(w);
    return;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, page_w, page_h);
  figures f;
  static std::uint32_t rgb[page_h * page_w];
  paced(seconds, [&](int i) {
    const std::vector<rect> rects = changes_of(i);
    const std::uint64_t p0 = now_ns();
    SDL_PumpEvents();
    f.pump_ms.push_back(static_cast<double>(now_ns() - p0) / 1e6);
    const std::uint64_t t0 = now_ns();
    for (const rect& c : rects) {
      for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) rgb[y * page_w + x] = palette[page[y][x]];
      const SDL_Rect sr{c.x, c.y, c.w, c.h};
      SDL_UpdateTexture(t, &sr, &rgb[c.y * page_w + c.x], page_w * 4);
    }
    SDL_RenderCopy(r, t, nullptr, nullptr);
    SDL_RenderPresent(r);
    f.caller_ms.push_back(static_cast<double>(now_ns() - t0) / 1e6);
  });
  const std::string extra = std::string(" renderer \"") + info.name + "\"";
  report("renderer", scale, extra.c_str(), f);
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  std::vector<int> scales;
  for (int i = 2; i < argc; ++i) scales.push_back(std::atoi(argv[i]));
  if (scales.empty()) scales = {1, 2, 4};
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("no video: %s\n", SDL_GetError());
    return 1;
  }
  for (int s : scales) {
    run_surface(s, seconds);
    run_thread(s, seconds);
    run_renderer(s, seconds);
  }
  SDL_Quit();
  return 0;
}
