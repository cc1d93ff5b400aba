// SPDX-License-Identifier: GPL-2.0-or-later
// When the window is looked after: its events are read and its frames shown only from
// the game's waits (and kbhit), never on a timer of their own. A frame is shown at the
// start of a wait: at once when the game has taken a key since, else on a 60 Hz beat
// while the page changes; nothing at all while it does not.
#include "platform/sdl/window_state.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace pc::sdl {

namespace {

// kbhit in a loop that never waits shows a frame only after this long without one.
constexpr std::uint64_t overdue_us = 50000;
// kbhit reads the display's connection only this long after it was last read: once a
// tick, just after the tick's delay did, it is not worth its cost.
constexpr std::uint64_t kbhit_pump_us = 2000;
// After the game takes a key, the next waits that find the page changed show it at
// once, not on the beat: the first of them shows the tick in which the key was read,
// the second what the key did (a tick draws after its delay).
constexpr int frames_after_key = 2;
// Where SDL gives no connection to sleep on (not X11), a wait wakes this often to look.
constexpr int fallback_wait_ms = 100;
constexpr std::uint64_t never = UINT64_MAX;

std::uint32_t keys_seen = 0;
int key_frames = 0;

// The display's connection (X11), or -1 where there is none to sleep on.
SDL_Window* connection_of = nullptr;
int connection = -1;

// Written by wake_waits_from_signal, read by the sleeps.
std::atomic<int> wake_fd{-1};

int display_connection() {
  if (connection_of != win.window) {
    connection_of = win.window;
    connection = -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (win.window && SDL_GetWindowWMInfo(win.window, &info) && info.subsystem == SDL_SYSWM_X11)
      connection = ConnectionNumber(info.info.x11.display);
#endif
  }
  return connection;
}

int wake_descriptor() {
  int fd = wake_fd.load(std::memory_order_relaxed);
  if (fd < 0) {
    fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wake_fd.store(fd, std::memory_order_relaxed);
  }
  return fd;
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Reads the display's connection when it has something (or when something else read
// it since), then handles what SDL holds.
void read_events(std::uint64_t now, bool force) {
  wake_descriptor();  // there before the first sleep, for a signal that comes just before it
  const int fd = display_connection();
  if (force || win.pump_owed || fd < 0 || readable(fd)) {
    SDL_PumpEvents();
    win.pump_owed = false;
  }
  win.last_pump_us = now;
  take_window_events(now);
}

void note_keys_taken() {
  if (in.keys.bytes_read == keys_seen) return;
  keys_seen = in.keys.bytes_read;
  key_frames = frames_after_key;
}

void show(std::uint64_t now) {
  if (in.window_closed) {
    win.last_present_us = now;
    return;
  }
  present(now);
}

// Shows the page if a frame is due by `until`; at once after a key.
void show_if_due(std::uint64_t now, std::uint64_t until) {
  if (!frame_pending()) return;
  if (key_frames > 0) {
    --key_frames;
    show(now);
  } else if (win.last_present_us + win.frame_us <= until) {
    show(now);
  }
}

// The next beat, if there is something to show on it.
std::uint64_t next_frame_due() { return frame_pending() ? win.last_present_us + win.frame_us : never; }

// Sleeps until `until` (never: no timeout) or until the display's connection has
// something, or a signal came. Without a connection, SDL's own wait, in short steps.
void sleep_on_display(std::uint64_t now, std::uint64_t until) {
  const int fd = display_connection();
  if (fd < 0) {
    std::uint64_t ms = until == never ? fallback_wait_ms : (until - now) / 1000u;
    if (ms > static_cast<std::uint64_t>(fallback_wait_ms)) ms = fallback_wait_ms;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) handle_window_event(e, now_us());
    return;
  }
  if (win.pump_owed) {
    SDL_PumpEvents();  // what the last frame's reply brought along waits in Xlib, not the socket
    win.pump_owed = false;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  }
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_descriptor(), POLLIN, 0}};
  const nfds_t n = fds[1].fd >= 0 ? 2 : 1;
  timespec left{};
  timespec* timeout = nullptr;
  if (until != never) {
    const std::uint64_t us = until > now ? until - now : 0;
    left.tv_sec = static_cast<time_t>(us / 1000000u);
    left.tv_nsec = static_cast<long>((us % 1000000u) * 1000u);
    timeout = &left;
  }
  ppoll(fds, n, timeout, nullptr);
  if (n == 2 && (fds[1].revents & POLLIN)) {
    std::uint64_t count = 0;
    while (read(fds[1].fd, &count, sizeof count) > 0) {
    }
  }
}

}  // namespace

void window_service(std::uint64_t now, bool overdue_only) {
  if (!win.window) return;
  if (overdue_only && now - win.last_pump_us < kbhit_pump_us) {
    take_window_events(now);  // what SDL already holds is taken all the same
    return;
  }
  read_events(now, !overdue_only);
  note_keys_taken();
  const std::uint64_t due = win.last_present_us + (overdue_only ? overdue_us : win.frame_us);
  if (now >= due && frame_pending()) show(now);
}

void window_before_wait(std::uint64_t until_us) {
  if (!win.window) return;
  const std::uint64_t now = now_us();
  read_events(now, false);
  note_keys_taken();
  show_if_due(now, until_us);
}

void window_watch_until(std::uint64_t until_us) {
  if (!win.window) return;
  std::uint64_t now = now_us();
  const std::uint64_t frame = next_frame_due();
  sleep_on_display(now, frame < until_us ? frame : until_us);
  now = now_us();
  read_events(now, false);
  show_if_due(now, now);
}

void window_wait_for_input() {
  if (!win.window) return;
  std::uint64_t now = now_us();
  read_events(now, false);
  note_keys_taken();
  if (key_waiting(in.keys) || in.break_pending || in.window_closed) return;
  show_if_due(now, now);
  std::uint64_t until = next_frame_due();
  if (in.repeat.held && in.repeat.keys.count > 0 && in.repeat.next_us < until) until = in.repeat.next_us;
  if (until != never && until < now) until = now;
  sleep_on_display(now, until);
  now = now_us();
  read_events(now, false);
  show_if_due(now, now);
}

void wake_waits_from_signal() {
  const int fd = wake_fd.load(std::memory_order_relaxed);
  if (fd < 0) return;
  const std::uint64_t one = 1;
  const int saved = errno;
  (void)!write(fd, &one, sizeof one);
  errno = saved;
}

}  // namespace pc::sdl
