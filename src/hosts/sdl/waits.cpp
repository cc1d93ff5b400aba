// SPDX-License-Identifier: GPL-2.0-or-later
// When the window is looked after: its events are read and its frames shown only from
// the game's waits (and kbhit), never on a timer of their own. A frame is shown at the
// start of a wait: at once when the game has taken a key since, else on a 60 Hz beat
// while the page changes; nothing at all while it does not. Waits that may be long
// (getch, long delays) sleep in SDL's wait for events and wake for nothing else.
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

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
constexpr std::uint64_t never = UINT64_MAX;

std::uint32_t keys_seen = 0;
int key_frames = 0;

// The display's connection (X11), or -1 where it cannot be looked at directly.
SDL_Window* connection_of = nullptr;
int connection = -1;

// A signal is passed on to SDL's wait as an event, from a thread of its own: SDL's
// wait goes on sleeping through a signal, and a handler may not touch SDL's queue.
std::atomic<int> wake_fd{-1};
Uint32 wake_event = 0;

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

int pass_signals_on(void* descriptor) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(descriptor));
  for (;;) {
    std::uint64_t count = 0;
    if (read(fd, &count, sizeof count) < 0 && errno != EINTR) return 0;
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);  // wakes SDL_WaitEventTimeout wherever it sleeps
  }
}

void start_signal_passing() {
  if (wake_fd.load(std::memory_order_relaxed) >= 0) return;
  wake_event = SDL_RegisterEvents(1);
  if (wake_event == static_cast<Uint32>(-1)) return;
  const int fd = eventfd(0, EFD_CLOEXEC);
  if (fd < 0) return;
  // SDL's threads keep most signals away from themselves, this one too; the job-control
  // signals must also reach the game's thread first, or a sleep that a stop cut short
  // could see its deadline passed before the handler counts the stop out.
  const job_signals_held quiet;
  SDL_Thread* t =
      SDL_CreateThread(pass_signals_on, "sk-signals", reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  if (!t) {
    close(fd);
    return;
  }
  SDL_DetachThread(t);
  wake_fd.store(fd, std::memory_order_release);
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Reads the display's connection when it has something (or when something else read
// it since), then handles what SDL holds.
void read_events(std::uint64_t now, bool force) {
  start_signal_passing();  // there before the first sleep, for a signal that comes just before it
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

// Shows the page if a frame is due by `until`; at once after a key, and when the
// window needs painting anew (a new size, an expose).
void show_if_due(std::uint64_t now, std::uint64_t until) {
  if (!frame_pending()) return;
  if (win.redraw || !win.surface || win.last_present_us + win.frame_us <= until) {
    show(now);
  } else if (key_frames > 0) {
    --key_frames;
    show(now);
  }
}

// The next beat, if there is something to show on it; in the text mode, the cursor's
// next blink at the latest.
std::uint64_t next_frame_due() {
  if (frame_pending()) return win.last_present_us + win.frame_us;
  return text_view_shown() ? text_view_next_blink(now_us()) : never;
}

// SDL's wait, until `until` (never: no timeout; else to the millisecond, `late`:
// rounded up) or an event, a signal included; the event is handled.
void sleep_in_sdl(std::uint64_t now, std::uint64_t until, bool late) {
  int ms = -1;
  if (until != never) {
    const std::uint64_t us = until > now ? until - now : 0;
    const std::uint64_t whole = late ? (us + 999u) / 1000u : us / 1000u;
    ms = whole > 86400000u ? 86400000 : static_cast<int>(whole);
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) handle_window_event(e, now_us());
  win.pump_owed = false;  // SDL read the connection to the end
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
  sleep_in_sdl(now, frame < until_us ? frame : until_us, false);
  now = now_us();
  read_events(now, false);
  show_if_due(now, now);
}

void window_wait_for_input() {
  if (!win.window) return;
  std::uint64_t now = now_us();
  read_events(now, false);
  note_keys_taken();
  show_if_due(now, now);  // getch is about to wait
  if (key_waiting(in.keys) || in.break_pending || in.window_closed) return;
  std::uint64_t until = next_frame_due();
  if (in.repeat.held && in.repeat.keys.count > 0 && in.repeat.next_us < until) until = in.repeat.next_us;
  sleep_in_sdl(now, until, true);
  beat_lost();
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
