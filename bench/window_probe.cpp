// SPDX-License-Identifier: GPL-2.0-or-later
// The real program measured from outside, as a player meets it: started on the display
// in DISPLAY (an Xvfb of the size to try), driven by XTEST keys, its window read back
// through shared memory. What it measures:
//
//   pace   a demonstration with slowing points off at each speed: ticks a second from
//          the growth of the trails in the read-backs, round by round, against 1000 /
//          tick_delay; and the CPU of the program meanwhile
//   keys   the blue player steered by arrow keys (green by the computer): from the key
//          to the first window pixel that shows the turn
//   menu   from a menu key to the value mark moving, less the 20 ms beep
//   idle   CPU and wake-ups of the program while the menu waits for a key, and on the
//          winner's screen
//
// Usage: bench_window_probe SK [--fullscreen] [--what pace,keys,menu,idle]
//                              [--seconds N] [--speeds 5,4,3,2,1] [--trials N]
//                              [--idle-seconds N]
// bench/window_probe.sh runs it at the screen sizes to try; with PROBE_FBDIR (Xvfb's
// -fbdir) it reads the screen from Xvfb's frame buffer file instead of asking the server. The program gets a HOME of
// its own (no settings file) and SDL's silent audio driver unless SDL_AUDIODRIVER says.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// --- time and figures ----------------------------------------------------------------

double now_s() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void sleep_s(double s) {
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

struct summary {
  std::size_t n = 0;
  double mean = 0, median = 0, p90 = 0, max = 0;
};

summary summarise(std::vector<double> v) {
  summary s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.n = v.size();
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
  s.median = at(0.5);
  s.p90 = at(0.9);
  s.max = v.back();
  return s;
}

const char* mark(bool ok) { return ok ? "ok" : "MISSED"; }

int tick_ms(int speed) {
  static const int ms[] = {60, 40, 20, 7, 1};
  return ms[std::clamp(speed, 1, 5) - 1];
}

// --- the program under test ----------------------------------------------------------

struct program {
  pid_t pid = -1;
  std::string home;

  bool start(const std::string& path) {
    char dir[] = "/tmp/sk-probe-XXXXXX";
    if (!mkdtemp(dir)) return false;
    home = dir;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      if (kv.rfind("HOME=", 0) == 0 || kv.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
      env.push_back(kv);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home);
    if (!std::getenv("SDL_AUDIODRIVER")) env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::string p = path;
    char* argv[] = {p.data(), nullptr};
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0;
  }

  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      for (int i = 0; i < 100 && pid > 0; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
        else sleep_s(0.02);
      }
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
    }
    if (!home.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(home, ignored);
      home.clear();
    }
  }
  ~program() { stop(); }
};

// CPU time (ns) and times put to sleep or aside, summed over the program's threads.
struct usage {
  double cpu_s = 0, main_cpu_s = 0;
  long switches = 0, main_switches = 0;
  long woken = 0;  // voluntary switches alone: the program's own sleeps, not the machine's load
  std::map<std::string, double> cpu_by_thread;
  std::map<std::string, long> woken_by_thread;
};

usage usage_of(pid_t pid) {
  usage u;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    const bool main_thread = t.path().filename() == std::to_string(pid);
    std::ifstream sched(t.path() / "schedstat");
    std::string name;
    std::getline(std::ifstream(t.path() / "comm") >> std::ws, name);
    double ns = 0;
    if (sched >> ns) {
      u.cpu_s += ns / 1e9;
      u.cpu_by_thread[main_thread ? std::string("game") : name] += ns / 1e9;
      if (main_thread) u.main_cpu_s += ns / 1e9;
    }
    std::ifstream status(t.path() / "status");
    for (std::string line; std::getline(status, line);) {
      const bool voluntary = line.rfind("voluntary_ctxt_switches:", 0) == 0;
      if (voluntary || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        const long n = std::atol(line.c_str() + line.find(':') + 1);
        u.switches += n;
        if (voluntary) {
          u.woken += n;
          u.woken_by_thread[main_thread ? std::string("game") : name] += n;
        }
        if (main_thread) u.main_switches += n;
      }
    }
  }
  return u;
}

// Each thread's share of a core between two readings, and its own sleeps a second.
std::string threads_between(const usage& a, const usage& b, double wall) {
  std::string out;
  for (const auto& [name, s] : b.cpu_by_thread) {
    const auto was = a.cpu_by_thread.find(name);
    const double used = s - (was == a.cpu_by_thread.end() ? 0.0 : was->second);
    const auto woke = b.woken_by_thread.find(name);
    const auto woke_was = a.woken_by_thread.find(name);
    const long sleeps = (woke == b.woken_by_thread.end() ? 0 : woke->second) -
                        (woke_was == a.woken_by_thread.end() ? 0 : woke_was->second);
    char part[128];
    std::snprintf(part, sizeof part, "%s%s %.2f (%.0f/s)", out.empty() ? "" : ", ", name.c_str(), 100 * used / wall,
                  static_cast<double>(sleeps) / wall);
    out += part;
  }
  return out;
}

// --- the window ------------------------------------------------------------------------

constexpr std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int colour_index(std::uint32_t rgb) {
  rgb &= 0xFFFFFF;
  for (int i = 0; i < 16; ++i)
    if (palette[i] == rgb) return i;
  return -1;
}

struct view_rect {
  int x, y, w, h;
};

// Where the game puts its page in a window (as the game's view box does).
view_rect fit_screen(int w, int h) {
  const int scale = std::min(w / 640, h / 480);
  int vw, vh;
  if (scale >= 1) {
    vw = 640 * scale;
    vh = 480 * scale;
  } else if (w * 3 >= h * 4) {
    vh = h;
    vw = h * 4 / 3;
  } else {
    vw = w;
    vh = w * 3 / 4;
  }
  return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

// Where the page stands when it fills the largest 4:3 box (full screen's default).
view_rect sharp_box(int w, int h) {
  int vw, vh;
  if (w * 3 >= h * 4) {
    vh = h - h % 3;
    vw = vh * 4 / 3;
  } else {
    vw = w - w % 4;
    vh = vw * 3 / 4;
  }
  return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

struct window_reader {
  Display* dpy = nullptr;
  Window win = 0;
  int width = 0, height = 0;
  bool sharp = false;  // full screen: the page fills the screen, read at each pixel's middle
  view_rect view{};
  XShmSegmentInfo shm{}, part_shm{};
  XImage* full = nullptr;
  XImage* part = nullptr;  // a rectangle comes back packed: here, then into `full`
  bool attached = false;

  ~window_reader() { release(); }

  void release() {
    if (full) {
      if (attached) {
        XShmDetach(dpy, &shm);
        XShmDetach(dpy, &part_shm);
      }
      XDestroyImage(full);
      XDestroyImage(part);
      XSync(dpy, False);
      full = part = nullptr;
    }
    for (XShmSegmentInfo* i : {&shm, &part_shm})
      if (i->shmaddr) {
        shmdt(i->shmaddr);
        i->shmaddr = nullptr;
      }
    attached = false;
  }

  XImage* shared_image(const XWindowAttributes& a, XShmSegmentInfo& info) {
    XImage* im = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &info,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!im) return nullptr;
    info.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(height),
                        IPC_CREAT | 0600);
    info.shmaddr = im->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
    shmctl(info.shmid, IPC_RMID, nullptr);
    info.readOnly = False;
    return im;
  }

  static Window find(Display* dpy, Window w) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
      const bool match = std::strcmp(name, "STEZKOVKA+") == 0;
      XFree(name);
      if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) found = find(dpy, children[i]);
    if (children) XFree(children);
    return found;
  }

  bool locate(double timeout) {
    const double end = now_s() + timeout;
    while (now_s() < end) {
      win = find(dpy, DefaultRootWindow(dpy));
      if (win) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, win, &a) && a.map_state == IsViewable) return fit();
      }
      sleep_s(0.05);
    }
    return false;
  }

  // (Re)reads the window's size and makes an image of it in shared memory.
  bool fit() {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, win, &a)) return false;
    place();
    if (full && a.width == width && a.height == height) return true;
    release();
    width = a.width;
    height = a.height;
    view = sharp ? sharp_box(width, height) : fit_screen(width, height);
    full = shared_image(a, shm);
    part = shared_image(a, part_shm);
    if (!full || !part) return false;
    attached = XShmAttach(dpy, &shm) && XShmAttach(dpy, &part_shm);
    XSync(dpy, False);
    if (!fb) map_frame_buffer();
    return attached && full->bits_per_pixel == 32;
  }

  // Xvfb's screen as the file it keeps it in (-fbdir; PROBE_FBDIR names the folder):
  // read from there, the probe asks the server nothing while it measures, and what it
  // measures is the program's, not the probe's own load on the server.
  const std::uint8_t* fb = nullptr;
  std::size_t fb_size = 0, fb_pitch = 0;
  int origin_x = 0, origin_y = 0;  // the window's place on the screen

  bool map_frame_buffer() {
    const char* dir = std::getenv("PROBE_FBDIR");
    if (!dir || !*dir) return false;
    const std::string path = std::string(dir) + "/Xvfb_screen0";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = lseek(fd, 0, SEEK_END);
    void* p = size > 100 ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (p == MAP_FAILED) return false;
    // The file's header (XWD): big-endian words; the pixels after it and its colours.
    const auto* b = static_cast<const std::uint8_t*>(p);
    auto word = [&](int i) {
      return static_cast<std::size_t>(b[4 * i]) << 24 | static_cast<std::size_t>(b[4 * i + 1]) << 16 |
             static_cast<std::size_t>(b[4 * i + 2]) << 8 | static_cast<std::size_t>(b[4 * i + 3]);
    };
    const std::size_t header = word(0), bits = word(11), pitch = word(12), colours = word(19), rows = word(5);
    const std::size_t start = header + colours * 12;
    if (bits != 32 || start + pitch * rows > static_cast<std::size_t>(size)) {
      munmap(p, static_cast<std::size_t>(size));
      return false;
    }
    fb = b + start;
    fb_size = static_cast<std::size_t>(size);
    fb_pitch = pitch;
    return true;
  }

  void place() {
    Window child = 0;
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), 0, 0, &origin_x, &origin_y, &child);
  }

  // The window, or its rectangle from (x, y), into the image (at the same place).
  bool read(int x = 0, int y = 0, int w = -1, int h = -1) {
    if (fb) {
      if (w < 0) {
        x = y = 0;
        w = width;
        h = height;
      }
      x = std::clamp(x, 0, width - 1);
      y = std::clamp(y, 0, height - 1);
      w = std::clamp(w, 1, width - x);
      h = std::clamp(h, 1, height - y);
      for (int row = 0; row < h; ++row)
        std::memcpy(full->data + static_cast<std::ptrdiff_t>(y + row) * full->bytes_per_line + x * 4,
                    fb + static_cast<std::size_t>(origin_y + y + row) * fb_pitch + static_cast<std::size_t>(origin_x + x) * 4,
                    static_cast<std::size_t>(w) * 4);
      return true;
    }
    if (w < 0) return XShmGetImage(dpy, win, full, 0, 0, AllPlanes);
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    w = std::clamp(w, 1, width - x);
    h = std::clamp(h, 1, height - y);
    // The server packs the rows of a rectangle: read it apart, then put it in place.
    XImage sub = *part;
    sub.width = w;
    sub.height = h;
    sub.bytes_per_line = w * 4;
    if (!XShmGetImage(dpy, win, &sub, x, y, AllPlanes)) return false;
    for (int row = 0; row < h; ++row)
      std::memcpy(full->data + static_cast<std::ptrdiff_t>(y + row) * full->bytes_per_line + x * 4,
                  part->data + static_cast<std::ptrdiff_t>(row) * w * 4, static_cast<std::size_t>(w) * 4);
    return true;
  }

  // Only the window pixels that trail_pixels looks at (one in the middle of each game
  // pixel), straight from the frame buffer file: a fraction of a millisecond where a
  // whole screen's copy takes several, so each read-back's time is sharp and the probe
  // takes little of the processors it shares with the program. Without the file, the
  // whole window.
  std::vector<std::pair<std::size_t, std::size_t>> centres;  // (image, file) offsets
  int centres_for[4] = {-1, -1, -1, -1};                    // width, height, origin

  bool read_centres() {
    if (!fb) return read();
    const int key[4] = {width, height, origin_x, origin_y};
    if (!std::equal(key, key + 4, centres_for)) {
      centres.clear();
      for (int gy = 0; gy < 480; ++gy)
        for (int gx = 0; gx < 640; ++gx) {
          int x, y;
          centre(gx, gy, x, y);
          centres.emplace_back(static_cast<std::size_t>(y) * static_cast<std::size_t>(full->bytes_per_line) +
                                   static_cast<std::size_t>(x) * 4,
                               static_cast<std::size_t>(origin_y + y) * fb_pitch + static_cast<std::size_t>(origin_x + x) * 4);
        }
      std::copy(key, key + 4, centres_for);
    }
    for (const auto& [to, from] : centres) std::memcpy(full->data + to, fb + from, 4);
    return true;
  }

  std::uint32_t rgb(int x, int y) const {
    return *reinterpret_cast<const std::uint32_t*>(full->data + static_cast<std::ptrdiff_t>(y) * full->bytes_per_line +
                                                   x * 4);
  }

  // The window pixel in the middle of game pixel (gx, gy).
  void centre(int gx, int gy, int& x, int& y) const {
    const int x0 = (gx * view.w + 639) / 640, x1 = ((gx + 1) * view.w + 639) / 640;
    const int y0 = (gy * view.h + 479) / 480, y1 = ((gy + 1) * view.h + 479) / 480;
    x = view.x + (x0 + std::max(x1 - 1, x0)) / 2;
    y = view.y + (y0 + std::max(y1 - 1, y0)) / 2;
  }

  int pixel(int gx, int gy) const {
    int x, y;
    centre(gx, gy, x, y);
    return colour_index(rgb(x, y));
  }

  // Window rectangle covering game pixels x0..x1, y0..y1.
  void window_box(int gx0, int gy0, int gx1, int gy1, int& x, int& y, int& w, int& h) const {
    gx0 = std::clamp(gx0, 0, 639);
    gx1 = std::clamp(gx1, 0, 639);
    gy0 = std::clamp(gy0, 0, 479);
    gy1 = std::clamp(gy1, 0, 479);
    x = view.x + gx0 * view.w / 640;
    y = view.y + gy0 * view.h / 480;
    w = view.x + (gx1 + 1) * view.w / 640 - x;
    h = view.y + (gy1 + 1) * view.h / 480 - y;
  }

  std::vector<std::uint8_t> page() const {
    std::vector<std::uint8_t> p(640 * 480);
    for (int gy = 0; gy < 480; ++gy)
      for (int gx = 0; gx < 640; ++gx) p[static_cast<std::size_t>(gy * 640 + gx)] = static_cast<std::uint8_t>(pixel(gx, gy) & 0xFF);
    return p;
  }

  long trail_pixels() const {
    long n = 0;
    for (int gy = 0; gy < 480; ++gy)
      for (int gx = 0; gx < 640; ++gx) {
        const int c = pixel(gx, gy);
        n += c == 2 || c == 3;
      }
    return n;
  }

  void key(KeySym sym, KeySym modifier = 0) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    const KeyCode mod = modifier ? XKeysymToKeycode(dpy, modifier) : 0;
    if (mod) XTestFakeKeyEvent(dpy, mod, True, 0);
    XTestFakeKeyEvent(dpy, code, True, 0);
    XTestFakeKeyEvent(dpy, code, False, 0);
    if (mod) XTestFakeKeyEvent(dpy, mod, False, 0);
    XFlush(dpy);
  }

  void focus() {
    XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
    XWarpPointer(dpy, None, win, 0, 0, 0, 0, width / 2, height / 2);
    XSync(dpy, False);
  }
};

// --- driving the game ------------------------------------------------------------------

bool menu_shown(window_reader& r) {
  if (!r.read()) return false;
  bool nine = false, fifteen = false;
  for (int gx = 0; gx < 640; gx += 2) {
    const int c = r.pixel(gx, 48);
    nine |= c == 9;
    fifteen |= c == 15;
  }
  return nine || fifteen;
}

bool wait_for(const std::function<bool()>& ok, double timeout) {
  const double end = now_s() + timeout;
  while (now_s() < end) {
    if (ok()) return true;
    sleep_s(0.02);
  }
  return false;
}

// A menu key, then time for its beep and the redraw (keys during the beep are dropped).
// A key that comes while the menu beeps is dropped: keys well apart.
void menu_key(window_reader& r, KeySym k, int times = 1) {
  for (int i = 0; i < times; ++i) {
    r.key(k);
    sleep_s(0.3);
  }
}

// Which value (1 to n) a menu row marks (in the marked colour), or 0 when it cannot tell.
// `row` and `starts` are in the menu's layout units (4 pixels down, 6 across).
int marked_value(window_reader& r, int row, const std::vector<int>& starts) {
  if (!r.read()) return 0;
  const int y = row * 4;
  std::vector<int> xs;
  for (int c : starts) xs.push_back(c * 6);
  xs.push_back(640);
  int found = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    bool marked = false;
    for (int gy = y; gy < y + 8 && !marked; ++gy)
      for (int gx = xs[i]; gx < xs[i + 1] - 6 && !marked; ++gx) marked = r.pixel(gx, gy) == 13;
    if (marked) {
      if (found) return 0;
      found = static_cast<int>(i) + 1;
    }
  }
  return found;
}

// From the menu's defaults (speed 3, both human, medium arena, medium obstacles,
// slowing points on). Obstacles and slowing points off: an obstacle may be drawn over a
// trail, and a slowed player skips ticks, and either would spoil the count of ticks.
bool set_up(window_reader& r, int speed, int mode, int arena) {
  menu_key(r, XK_4, (speed - 3 + 5) % 5);
  menu_key(r, XK_Return, (mode - 1 + 4) % 4);
  menu_key(r, XK_2, (arena - 2 + 3) % 3);
  menu_key(r, XK_3, 3);
  menu_key(r, XK_5);
  // A key lost (it came while the menu beeped) would measure something else: one speed
  // down is half the pace, slowing points left on halve a slowed player's.
  struct wanted {
    const char* what;
    int row;
    std::vector<int> starts;
    int value;
    KeySym key;
  };
  const wanted rows[] = {{"speed", 52, {36, 47, 56, 66, 76}, speed, XK_4},
                         {"no obstacles", 47, {48, 56, 66, 74}, 1, XK_3},
                         {"no slowing points", 57, {47, 58}, 2, XK_5}};
  // A correcting key the game took late (a busy machine) would change a row again after
  // it was seen right: the rows are looked at again once the menu has stood still.
  for (int pass = 0; pass < 3; ++pass) {
    for (const wanted& w : rows) {
      bool shown = false;
      for (int tries = 0; tries < 10 && !shown; ++tries) {
        const int marked = marked_value(r, w.row, w.starts);
        if (marked == w.value) {
          shown = true;
        } else if (marked == 0) {
          sleep_s(0.3);
        } else {
          menu_key(r, w.key);
        }
      }
      if (!shown) {
        std::printf("  the menu does not show %s%s: not measured\n", w.what,
                    w.row == 52 ? (" " + std::to_string(speed)).c_str() : "");
        return false;
      }
    }
    sleep_s(1.0);
    bool still_right = true;
    for (const wanted& w : rows) still_right = still_right && marked_value(r, w.row, w.starts) == w.value;
    if (still_right) return true;
  }
  std::printf("  the menu kept changing: not measured\n");
  return false;
}

struct session {
  program prog;
  window_reader reader;
  bool ok = false;

  session(Display* dpy, const std::string& sk, bool fullscreen) {
    reader.dpy = dpy;
    if (!prog.start(sk)) {
      std::printf("  could not start %s\n", sk.c_str());
      return;
    }
    if (!reader.locate(20)) {
      std::printf("  no window came up\n");
      return;
    }
    reader.focus();
    if (!wait_for([&] { return menu_shown(reader); }, 20)) {
      std::printf("  no menu came up\n");
      return;
    }
    if (fullscreen) {
      reader.sharp = true;
      const int screen_w = DisplayWidth(dpy, DefaultScreen(dpy)), screen_h = DisplayHeight(dpy, DefaultScreen(dpy));
      for (int tries = 0; tries < 3 && !(reader.width == screen_w && reader.height == screen_h); ++tries) {
        reader.key(XK_Return, XK_Alt_L);
        sleep_s(1.0);
        reader.fit();
      }
      if (reader.width != screen_w || reader.height != screen_h) {
        std::printf("  the window did not go full screen: not measured\n");
        return;
      }
      reader.focus();
    }
    sleep_s(0.3);
    ok = true;
  }
};

// --- pace --------------------------------------------------------------------------------

struct sample {
  double t;
  long trails;
  double cpu_s;  // the program's CPU time so far (all threads)
};

// The program's CPU time so far, all threads: cheaper than usage_of, for every read-back.
double cpu_of(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream sched(t.path() / "schedstat");
    double ns = 0;
    if (sched >> ns) total += ns / 1e9;
  }
  return total;
}

// Least-squares slope of trails against time.
double slope(const std::vector<sample>& s) {
  double mt = 0, mc = 0;
  for (const auto& x : s) {
    mt += x.t;
    mc += static_cast<double>(x.trails);
  }
  mt /= static_cast<double>(s.size());
  mc /= static_cast<double>(s.size());
  double num = 0, den = 0;
  for (const auto& x : s) {
    num += (x.t - mt) * (static_cast<double>(x.trails) - mc);
    den += (x.t - mt) * (x.t - mt);
  }
  return den > 0 ? num / den : 0;
}

// Trails a second over a round as a whole: from the mean of its first half second's
// read-backs to the mean of its last's (each the trails at its stretch's mean time), so
// a tick lost anywhere in between counts once, where a least-squares slope would weigh
// a loss in the middle half again as much as one near the ends.
double through(const std::vector<sample>& s) {
  const double edge = std::min(0.5, (s.back().t - s.front().t) / 4);
  double t0 = 0, n0 = 0, t1 = 0, n1 = 0;
  int c0 = 0, c1 = 0;
  for (const auto& x : s) {
    if (x.t <= s.front().t + edge) {
      t0 += x.t;
      n0 += static_cast<double>(x.trails);
      ++c0;
    }
    if (x.t >= s.back().t - edge) {
      t1 += x.t;
      n1 += static_cast<double>(x.trails);
      ++c1;
    }
  }
  if (c0 < 3 || c1 < 3) return slope(s);
  return (n1 / c1 - n0 / c0) / (t1 / c1 - t0 / c0);
}

// The same from the freshest frame of each end's half second: a frame is never shown
// before the game drew it, so of the new frames the one furthest above a line of the
// round's own slope was read soonest after it was shown; the two such frames' trails
// and read-back times give the round's ticks a second, with no server hold-up or late
// read in either (they only ever make a frame look older).
double freshest_through(const std::vector<sample>& s) {
  const double edge = std::min(0.5, (s.back().t - s.front().t) / 4);
  const double r = slope(s);
  const sample* first = nullptr;
  const sample* last = nullptr;
  auto ahead = [&](const sample& x) { return static_cast<double>(x.trails) - r * (x.t - s.front().t); };
  for (const auto& x : s) {
    if (x.t <= s.front().t + edge && (!first || ahead(x) > ahead(*first))) first = &x;
    if (x.t >= s.back().t - edge && (!last || ahead(x) > ahead(*last))) last = &x;
  }
  if (!first || !last || last->t <= first->t) return r;
  return static_cast<double>(last->trails - first->trails) / (last->t - first->t);
}

struct round_rate {
  double seconds, rate, rate_all;
  double rate_with_backlog;  // the least-squares slope of every new frame (the older figure)
  std::size_t backlog;       // how many such frames were left out
  double rate_freshest;      // from the freshest frame at each end
  double cpu_s;              // the program's CPU time over those seconds
};

// A screen that stood still this long (three refreshes at 60 Hz) was a display server
// held up (a screenshot reading it): the first new picture after it is the frame the
// program had sent before or during the hold, shown only now, so it is that much
// older than its read-back says. Left out of the fit it cannot pull the slope either
// way; a game that really lost ticks still shows it in every later frame.
constexpr double standstill_s = 0.05;

// Splits read-backs into rounds: the trails only grow within a round, and the next
// round begins on a cleared arena. The trails stand still through a crash tone and a
// message (cut off the round's end below); a stretch that stands still and then grows
// on from the same trails is the program held up in the middle of a round, and it
// stays in the fit: that is time the game lost. Each round is fitted on its own: both
// players draw one pixel a tick. The first 0.2 s of a round (its first frame is the
// whole window) are left out.
std::vector<round_rate> rounds_of(const std::vector<sample>& all) {
  std::vector<std::vector<sample>> pieces(1);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!pieces.back().empty() && all[i].trails < pieces.back().back().trails) pieces.emplace_back();
    pieces.back().push_back(all[i]);
  }
  std::vector<round_rate> out;
  for (auto& r : pieces) {
    while (r.size() > 2 && r[r.size() - 1].trails == r[r.size() - 2].trails) r.pop_back();
    std::size_t first = 0;
    while (first + 2 < r.size() && r[first + 1].trails == r[first].trails) ++first;
    if (r.size() - first < 8) continue;
    const double start = r[first].t + 0.2;
    std::vector<sample> kept;
    for (std::size_t i = first; i < r.size(); ++i)
      if (r[i].t >= start) kept.push_back(r[i]);
    if (kept.size() < 8 || kept.back().t - kept.front().t < 0.5) continue;
    if (kept.back().trails - kept.front().trails < 20) continue;
    // Fitted on the read-backs that saw a new frame: while the display server is busy
    // (a screenshot holds it) the screen stands still and later read-backs of an old
    // frame would count the server's stall as the game's.
    std::vector<sample> fresh, timely;
    double changed = kept.front().t;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (i == 0 || kept[i].trails != kept[i - 1].trails) {
        fresh.push_back(kept[i]);
        if (i == 0 || kept[i].t - changed <= standstill_s) timely.push_back(kept[i]);
        changed = kept[i].t;
      }
    // A stretch with few new pictures is no round of play (a message put up and taken
    // down between two rounds).
    if (fresh.size() < 8) continue;
    const double all_rate = slope(kept) / 2.0;
    const double fresh_rate = slope(fresh) / 2.0;
    out.push_back({kept.back().t - kept.front().t, timely.size() >= 8 ? through(timely) / 2.0 : fresh_rate, all_rate,
                   fresh_rate, fresh.size() - timely.size(), freshest_through(fresh) / 2.0,
                   kept.back().cpu_s - kept.front().cpu_s});
    if (std::getenv("PROBE_DEBUG"))
      std::fprintf(stderr, "round %.3f..%.3f trails %ld..%ld rate %.2f n %zu\n", kept.front().t, kept.back().t,
                   kept.front().trails, kept.back().trails, out.back().rate, kept.size());
  }
  return out;
}

// The pace of one game, or 0 when none was measured.
double measure_pace(Display* dpy, const std::string& sk, bool fullscreen, int speed, double seconds) {
  session s(dpy, sk, fullscreen);
  if (!s.ok) return 0;
  window_reader& r = s.reader;
  if (!set_up(r, speed, 4, 3)) return 0;
  r.key(XK_space);
  sleep_s(0.5);
  // For bench/present_under_load.sh: the load on the display begins with the measuring.
  if (const char* mark = std::getenv("PROBE_MARK"); mark && *mark) std::ofstream{mark} << "measuring\n";
  std::vector<sample> samples;
  const usage u0 = usage_of(s.prog.pid);
  const double t0 = now_s();
  while (now_s() - t0 < seconds) {
    const double a = now_s();
    if (!r.read_centres()) break;
    const double b = now_s();
    samples.push_back({(a + b) / 2, r.trail_pixels(), cpu_of(s.prog.pid)});
    sleep_s(0.004);
  }
  const double wall = now_s() - t0;
  const usage u1 = usage_of(s.prog.pid);
  const std::vector<round_rate> rounds = rounds_of(samples);
  const double ideal = 1000.0 / tick_ms(speed);
  double weighted = 0, weighted_all = 0, weighted_backlog = 0, time = 0, worst = 1e9, play_cpu = 0;
  std::size_t backlog = 0;
  for (const auto& x : rounds) {
    weighted += x.rate * x.seconds;
    weighted_all += x.rate_all * x.seconds;
    weighted_backlog += x.rate_with_backlog * x.seconds;
    backlog += x.backlog;
    time += x.seconds;
    play_cpu += x.cpu_s;
    if (x.seconds >= 1.0) worst = std::min(worst, x.rate / ideal);
  }
  const double pace = time > 0 ? weighted / time / ideal : 0;
  const double pace_all = time > 0 ? weighted_all / time / ideal : 0;
  const double pace_backlog = time > 0 ? weighted_backlog / time / ideal : 0;
  double weighted_freshest = 0;
  for (const auto& x : rounds) weighted_freshest += x.rate_freshest * x.seconds;
  const double pace_freshest = time > 0 ? weighted_freshest / time / ideal : 0;
  const bool ok = speed == 5 ? pace >= 0.999 : (pace >= 0.999 && pace <= 1.001);
  std::printf("  pace speed %d (%2d ms), window %d x %d: %.4f of %.1f ticks/s over %zu rounds, %.1f s [%s]; worst round %.4f; "
              "%zu read-backs; CPU %.2f %% of a core (game thread %.2f), %.0f wake-ups/s (game thread %.0f)\n",
              speed, tick_ms(speed), r.width, r.height, pace, ideal, rounds.size(), time, speed == 5 ? ">= 0.999" : "0.999-1.001",
              worst < 1e9 ? worst : 0.0, samples.size(), 100 * (u1.cpu_s - u0.cpu_s) / wall,
              100 * (u1.main_cpu_s - u0.main_cpu_s) / wall, static_cast<double>(u1.switches - u0.switches) / wall,
              static_cast<double>(u1.main_switches - u0.main_switches) / wall);
  std::printf("    threads (%% of a core, wake-ups a second): %s; voluntary wake-ups %.0f/s; fitted on every read-back %.4f\n",
              threads_between(u0, u1, wall).c_str(), static_cast<double>(u1.woken - u0.woken) / wall, pace_all);
  std::printf("    %zu frames after a standstill left out; least squares over every new frame %.4f; from the freshest frames %.4f\n",
              backlog, pace_backlog, pace_freshest);
  // The figure above spreads the program's CPU over the crash tones and messages too;
  // this one is the rounds' stretches of play alone.
  const double in_play = time > 0 ? 100 * play_cpu / time : 0;
  const double bound = speed == 5 ? 3.0 : speed == 3 ? 1.0 : 0.0;
  if (bound > 0)
    std::printf("    CPU in play %.2f %% of a core [<= %.0f %%: %s]\n", in_play, bound, mark(in_play <= bound));
  else
    std::printf("    CPU in play %.2f %% of a core\n", in_play);
  std::printf("    [%s]%s\n", mark(ok), speed == 5 ? (100 * (u1.cpu_s - u0.cpu_s) / wall <= 4 ? " [CPU <= 4 %: ok]" : " [CPU <= 4 %: MISSED]") : "");
  return pace;
}

// --- key to picture ----------------------------------------------------------------------

struct head {
  int x, y, dx, dy;
};

// The blue head and its heading, from two read-backs a few ticks apart.
bool find_blue_head(window_reader& r, int speed, head& h) {
  if (!r.read()) return false;
  const std::vector<std::uint8_t> a = r.page();
  sleep_s(speed == 5 ? 0.012 : 3 * tick_ms(speed) / 1000.0 + 0.02);
  if (!r.read()) return false;
  const std::vector<std::uint8_t> b = r.page();
  std::vector<std::pair<int, int>> fresh;
  for (int i = 0; i < 640 * 480; ++i)
    if (b[static_cast<std::size_t>(i)] == 3 && a[static_cast<std::size_t>(i)] != 3) fresh.emplace_back(i % 640, i / 640);
  if (fresh.empty() || fresh.size() > 200) return false;
  const bool across = std::all_of(fresh.begin(), fresh.end(), [&](auto& p) { return p.second == fresh[0].second; });
  const bool down = std::all_of(fresh.begin(), fresh.end(), [&](auto& p) { return p.first == fresh[0].first; });
  if (!across && !down) return false;  // it turned meanwhile (it cannot, unsteered), or noise
  auto at = [&](int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480 ? a[static_cast<std::size_t>(y * 640 + x)] : 0; };
  if (fresh.size() == 1) {
    // One new pixel: the old neighbour it grew from gives the heading.
    h.x = fresh[0].first;
    h.y = fresh[0].second;
    h.dx = h.dy = 0;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
      if (at(h.x - dx, h.y - dy) == 3) {
        h.dx = dx;
        h.dy = dy;
      }
    return h.dx != 0 || h.dy != 0;
  }
  // The end of the new run that touches the old trail is where it started.
  const auto lo = *std::min_element(fresh.begin(), fresh.end());
  const auto hi = *std::max_element(fresh.begin(), fresh.end());
  if (across) {
    h.dy = 0;
    h.dx = at(lo.first - 1, lo.second) == 3 ? 1 : -1;
    h.x = h.dx > 0 ? hi.first : lo.first;
    h.y = lo.second;
  } else {
    h.dx = 0;
    h.dy = at(lo.first, lo.second - 1) == 3 ? 1 : -1;
    h.x = lo.first;
    h.y = h.dy > 0 ? hi.second : lo.second;
  }
  return true;
}

int room(const std::vector<std::uint8_t>& p, int x, int y, int dx, int dy) {
  int n = 0;
  for (int i = 1; i < 200; ++i) {
    const int gx = x + dx * i, gy = y + dy * i;
    if (gx < 0 || gx >= 640 || gy < 0 || gy >= 480 || p[static_cast<std::size_t>(gy * 640 + gx)] != 0) break;
    ++n;
  }
  return n;
}

KeySym arrow(int dx, int dy) {
  if (dx > 0) return XK_Right;
  if (dx < 0) return XK_Left;
  return dy > 0 ? XK_Down : XK_Up;
}

void measure_keys(Display* dpy, const std::string& sk, bool fullscreen, int speed, int trials) {
  session s(dpy, sk, fullscreen);
  if (!s.ok) return;
  window_reader& r = s.reader;
  if (!set_up(r, speed, 2, 3)) return;  // blue by the keys, green by the computer
  r.key(XK_space);
  sleep_s(0.6);
  const double d = tick_ms(speed) / 1000.0;
  std::vector<double> from_key, after_tick;
  // A blue player that nobody steers meets a wall soon after its round starts: it is
  // looked for again and again.
  const double give_up = now_s() + 60 + trials * (speed == 5 ? 4.0 : 2.0);
  while (static_cast<int>(from_key.size()) < trials && now_s() < give_up) {
    head h{};
    const bool debug = std::getenv("PROBE_DEBUG") != nullptr;
    if (!find_blue_head(r, speed, h)) {
      sleep_s(0.005);
      continue;
    }
    if (debug) std::fprintf(stderr, "head %d,%d heading %d,%d\n", h.x, h.y, h.dx, h.dy);
    const std::vector<std::uint8_t> p = r.page();
    // Turn to the side with more room; there must be room ahead to see the turn come.
    const int px = h.dy, py = h.dx;  // one perpendicular
    const int left = room(p, h.x, h.y, px, py), right = room(p, h.x, h.y, -px, -py);
    const int ahead = room(p, h.x, h.y, h.dx, h.dy);
    if (std::max(left, right) < 12 || ahead < 12) {
      sleep_s(0.2);
      continue;
    }
    const int tx = left >= right ? px : -px, ty = left >= right ? py : -py;
    // Watch the stretch ahead of the head, a few pixels to the side of its line.
    const int reach = std::min(ahead, speed == 5 ? 120 : 12);
    const int gx0 = std::min(h.x, h.x + h.dx * reach) - 4, gx1 = std::max(h.x, h.x + h.dx * reach) + 4;
    const int gy0 = std::min(h.y, h.y + h.dy * reach) - 4, gy1 = std::max(h.y, h.y + h.dy * reach) + 4;
    int wx, wy, ww, wh;
    r.window_box(gx0, gy0, gx1, gy1, wx, wy, ww, wh);
    // The regular frames before the key: when the head moved on, for the tick grid.
    std::vector<double> moves;
    auto head_reach = [&]() {
      int far = -1;
      for (int i = 0; i <= reach; ++i)
        if (r.pixel(h.x + h.dx * i, h.y + h.dy * i) == 3) far = i;
      return far;
    };
    // Beside the line, on the side of the turn: what is blue already does not count.
    std::vector<char> was_blue(static_cast<std::size_t>((reach + 1) * 3));
    auto side = [&](int i, int k) { return r.pixel(h.x + h.dx * i + tx * k, h.y + h.dy * i + ty * k) == 3; };
    r.read(wx, wy, ww, wh);
    for (int i = 0; i <= reach; ++i)
      for (int k = 1; k <= 3; ++k) was_blue[static_cast<std::size_t>(i * 3 + k - 1)] = side(i, k);
    auto turned = [&]() {
      for (int i = 0; i <= reach; ++i)
        for (int k = 1; k <= 3; ++k)
          if (!was_blue[static_cast<std::size_t>(i * 3 + k - 1)] && side(i, k)) return true;
      return false;
    };
    if (speed <= 4) {
      // See a regular frame or two first: each comes at the end of a tick.
      int last = -1;
      const double until = now_s() + std::max(4.5 * d, 0.04);
      while (now_s() < until) {
        if (!r.read(wx, wy, ww, wh)) break;
        const double t = now_s();
        const int f = head_reach();
        if (f != last) {
          if (last >= 0) moves.push_back(t);
          last = f;
        }
      }
    }
    // At a moment of no relation to the ticks, as a player's.
    sleep_s(d * static_cast<double>(std::rand() % 1000) / 1000.0);
    const double t0 = now_s();
    r.key(arrow(tx, ty));
    double t1 = -1;
    int last = head_reach();
    while (now_s() - t0 < 0.3 + 3 * d) {
      if (!r.read(wx, wy, ww, wh)) break;
      const double t = now_s();
      if (turned()) {
        t1 = t;
        break;
      }
      const int f = head_reach();
      if (f != last) {
        moves.push_back(t);
        last = f;
      }
    }
    if (debug) std::fprintf(stderr, "turn %s after %.2f ms, %zu regular steps\n", t1 < 0 ? "not seen" : "seen", (t1 - t0) * 1000, moves.size());
    if (t1 < 0) continue;  // crashed first, or the key was lost: try again
    from_key.push_back((t1 - t0) * 1000);
    if (speed == 5) {
      // Ticks too short to tell apart in the frames: the tick that acts ends a tick after
      // the key at the soonest, which bounds the time after it from above.
      after_tick.push_back((t1 - t0 - d) * 1000);
    } else if (!moves.empty()) {
      // Frames are shown at the ends of ticks: the grid from the latest regular one. The
      // tick that acted began after the key; its end is the grid point the turn is at.
      double e = moves.back();
      while (e < t0 + d - 0.0005) e += d;
      while (e + d <= t1 + 0.001) e += d;
      after_tick.push_back((t1 - e) * 1000);
    }
    sleep_s(0.15 + 2 * d);
  }
  const summary k = summarise(from_key), a = summarise(after_tick);
  const double bound = 4.0;
  std::printf("  keys speed %d (%2d ms), window %d x %d: %zu turns; key to first changed pixel mean %.2f median %.2f p90 %.2f max %.2f ms; "
              "after the tick that acted%s: mean %.2f p90 %.2f max %.2f ms [mean <= %.0f: %s]\n",
              speed, tick_ms(speed), r.width, r.height, k.n, k.mean, k.median, k.p90, k.max,
              speed == 5 ? " (at most: less a tick)" : " (by the frames' tick grid)", a.mean, a.p90, a.max, bound,
              mark(a.n > 0 && a.mean <= bound));
}

// --- menu ----------------------------------------------------------------------------------

void measure_menu(Display* dpy, const std::string& sk, bool fullscreen, int trials) {
  session s(dpy, sk, fullscreen);
  if (!s.ok) return;
  window_reader& r = s.reader;
  // Where the speed's mark moves: what a round of five "4" changes on the screen.
  int gx0 = 640, gy0 = 480, gx1 = -1, gy1 = -1;
  r.read();
  std::vector<std::uint8_t> before = r.page();
  for (int i = 0; i < 5; ++i) {
    menu_key(r, XK_4);
    sleep_s(0.1);
    r.read();
    const std::vector<std::uint8_t> after = r.page();
    for (int j = 0; j < 640 * 480; ++j)
      if (before[static_cast<std::size_t>(j)] != after[static_cast<std::size_t>(j)]) {
        gx0 = std::min(gx0, j % 640);
        gx1 = std::max(gx1, j % 640);
        gy0 = std::min(gy0, j / 640);
        gy1 = std::max(gy1, j / 640);
      }
    before = after;
  }
  if (gx1 < 0) {
    std::printf("  menu: the speed key changed nothing on the screen\n");
    return;
  }
  int wx, wy, ww, wh;
  r.window_box(gx0, gy0, gx1, gy1, wx, wy, ww, wh);
  std::vector<double> late;
  for (int i = 0; i < trials; ++i) {
    r.read(wx, wy, ww, wh);
    std::vector<std::uint32_t> was;
    for (int y = wy; y < wy + wh; ++y)
      for (int x = wx; x < wx + ww; ++x) was.push_back(r.rgb(x, y));
    const double t0 = now_s();
    r.key(XK_4);
    double t1 = -1;
    while (now_s() - t0 < 0.5) {
      r.read(wx, wy, ww, wh);
      const double t = now_s();
      std::size_t j = 0;
      bool changed = false;
      for (int y = wy; y < wy + wh && !changed; ++y)
        for (int x = wx; x < wx + ww; ++x, ++j)
          if (r.rgb(x, y) != was[j]) {
            changed = true;
            break;
          }
      if (changed) {
        t1 = t;
        break;
      }
    }
    if (t1 > 0) late.push_back((t1 - t0) * 1000 - 20.0);
    sleep_s(0.15);
  }
  const summary m = summarise(late);
  std::printf("  menu: %zu keys; the value mark moves after the beep's end: mean %.2f median %.2f p90 %.2f max %.2f ms "
              "[mean <= 3: %s]\n",
              m.n, m.mean, m.median, m.p90, m.max, mark(m.n > 0 && m.mean <= 3));
}

// --- idle ------------------------------------------------------------------------------------

void report_idle(const char* what, pid_t pid, double seconds) {
  const usage u0 = usage_of(pid);
  sleep_s(seconds);
  const usage u1 = usage_of(pid);
  const double cpu = 100 * (u1.cpu_s - u0.cpu_s) / seconds;
  const long woken = u1.woken - u0.woken;
  std::printf("  idle, %s, %.0f s: CPU %.3f %% of a core [<= 0.3: %s], %.1f wake-ups/s (all threads), %.1f (game thread); "
              "%ld wake-ups in all [none: %s]\n",
              what, seconds, cpu, mark(cpu <= 0.3), static_cast<double>(u1.switches - u0.switches) / seconds,
              static_cast<double>(u1.main_switches - u0.main_switches) / seconds, woken, mark(woken == 0));
}

void measure_idle(Display* dpy, const std::string& sk, bool fullscreen, double seconds) {
  session s(dpy, sk, fullscreen);
  if (!s.ok) return;
  window_reader& r = s.reader;
  sleep_s(1.0);
  report_idle("menu waiting for a key", s.prog.pid, seconds);
  // A demonstration at full speed in the small arena, to its winner's screen.
  if (!set_up(r, 5, 4, 1)) return;
  r.key(XK_space);
  // The winner's screen: the same picture for longer than any crash message, tone or pause.
  std::vector<std::uint8_t> last;
  double still_since = now_s();
  const double give_up = now_s() + 240;
  while (now_s() < give_up) {
    sleep_s(0.25);
    if (!r.read()) break;
    std::vector<std::uint8_t> p = r.page();
    if (p != last) {
      last = std::move(p);
      still_since = now_s();
    } else if (now_s() - still_since > 5.0) {
      report_idle("winner's screen", s.prog.pid, seconds);
      return;
    }
  }
  std::printf("  idle: no winner's screen within 240 s\n");
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SK [--fullscreen] [--what pace,keys,menu,idle] [--seconds N] [--speeds 5,4,3,2,1] [--trials N] [--idle-seconds N]\n",
                 argv[0]);
    return 2;
  }
  const std::string sk = argv[1];
  bool fullscreen = false;
  std::string what = "pace,keys,menu,idle", speeds = "5,4,3,2,1";
  double seconds = 20, idle_seconds = 10;
  int trials = 30;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fullscreen") fullscreen = true;
    else if (a == "--what" && i + 1 < argc) what = argv[++i];
    else if (a == "--seconds" && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (a == "--speeds" && i + 1 < argc) speeds = argv[++i];
    else if (a == "--trials" && i + 1 < argc) trials = std::atoi(argv[++i]);
    else if (a == "--idle-seconds" && i + 1 < argc) idle_seconds = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
      return 2;
    }
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  int event_base, error_base, major, minor;
  Bool pixmaps;
  if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor) || !XShmQueryVersion(dpy, &major, &minor, &pixmaps)) {
    std::fprintf(stderr, "the display has no XTEST or MIT-SHM\n");
    return 1;
  }
  const Screen* screen = DefaultScreenOfDisplay(dpy);
  std::printf("window probe: screen %d x %d%s, %s\n", screen->width, screen->height, fullscreen ? ", full screen" : "",
              sk.c_str());
  std::vector<int> speed_list;
  std::stringstream ss(speeds);
  for (std::string t; std::getline(ss, t, ',');) speed_list.push_back(std::atoi(t.c_str()));
  auto wants = [&](const char* w) { return what.find(w) != std::string::npos; };
  if (wants("pace"))
    for (int sp : speed_list) {
      const double secs = speed_list.size() > 1 && sp < 5 ? seconds * 1.5 : seconds;
      const double pace = measure_pace(dpy, sk, fullscreen, sp, secs);
      // Half the trails' growth, steady through whole rounds, is no time lost (a held-up
      // game makes up or drops whole stretches): one trail was not drawn as counted, a
      // game the menu keys did not set up as asked. Said so, and measured once more.
      if (std::abs(pace - 0.5) < 0.01) {
        std::printf("  half the pace: not the game that was set up; measured once more\n");
        measure_pace(dpy, sk, fullscreen, sp, secs);
      }
    }
  if (wants("keys"))
    for (int sp : speed_list) measure_keys(dpy, sk, fullscreen, sp, trials);
  if (wants("menu")) measure_menu(dpy, sk, fullscreen, trials);
  if (wants("idle")) measure_idle(dpy, sk, fullscreen, idle_seconds);
  XCloseDisplay(dpy);
  return 0;
}
