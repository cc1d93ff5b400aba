// SPDX-License-Identifier: GPL-2.0-or-later
// When the window is looked after: its events are read and its frames handed to the
// presenter only from the game's waits (and kbhit), never on a timer of their own. A
// frame is handed over at the start of a wait: at once when the game has taken a key
// since, else for the display's next beat (frame_beat.h) when that falls inside the
// wait, for the page cannot change while the game waits; the presenter shows it on the
// beat. Nothing at all while the page does not change. Waits that may be long (getch,
// long delays) sleep in SDL's wait for events and wake for nothing else.
#include "hosts/sdl/job_control.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"
#include "hosts/sdl/frame_beat.h"
#include "hosts/sdl/gamepads.h"
#include "hosts/sdl/presenter.h"
#include "hosts/sdl/run_behind.h"
#include "hosts/sdl/audio_output.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace pc::sdl {

namespace {

// kbhit in a loop that never waits shows a frame only after this long without one.
constexpr std::uint64_t overdue_us = 50000;
// SDL's own upkeep in its event pump (the screen saver kept off among it) while no
// event comes: at least this often, when the game is awake anyway.
constexpr std::uint64_t upkeep_pump_us = 1000000;
// After the game takes a key, the next waits that find the page changed show it at
// once, not on the beat: the first of them shows the tick in which the key was read,
// the second what the key did (a tick draws after its delay).
constexpr int frames_after_key = 2;
constexpr std::uint64_t never = UINT64_MAX;
// A delay that begins this soon after the display was last looked at (the kbhit of the
// same tick, microseconds before) does not look again: a key that came since is the next
// kbhit's either way, and a window event waits one tick. Each look is two reads of the
// connection, at 1000 ticks a second a share of the game's whole cost.
constexpr std::uint64_t fresh_look_us = 200;

frame_beat beat;
std::uint32_t keys_seen = 0;
int key_frames = 0;

// The display's connection (X11), or null where it cannot be looked at directly.
SDL_Window* connection_of = nullptr;
Display* connection = nullptr;
std::uint64_t last_look_us = 0;  // when the display's connection was last looked at
bool pads_read = false;          // the last look read pads (one is plugged in)

// A delay sleeping past its deadline sleeps on the display's connection. The presenter's
// thread may move events from the connection into Xlib's queue while it waits for the
// server; it then pokes the sleep awake through `poke_fd`.
std::atomic<Display*> shared_connection{nullptr};
std::atomic<bool> sleeping_past_deadline{false};
int poke_fd = -1;

// A signal is passed on to SDL's wait as an event, from a thread of its own: SDL's
// wait goes on sleeping through a signal, and a handler may not touch SDL's queue.
std::atomic<int> wake_fd{-1};
Uint32 wake_event = 0;

Display* display_connection() {
  if (connection_of != win.window) {
    connection_of = win.window;
    connection = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (win.window && SDL_GetWindowWMInfo(win.window, &info) && info.subsystem == SDL_SYSWM_X11)
      connection = info.info.x11.display;
#endif
    shared_connection.store(connection, std::memory_order_seq_cst);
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

// Events at the display's connection, read from it or already in Xlib's queue (the
// presenter's thread reads the connection too, when it waits for the server): a look
// that costs one system call, where SDL's pump costs many.
bool events_at_display(Display* d) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return XEventsQueued(d, QueuedAfterReading) > 0;
#else
  (void)d;
  return true;
#endif
}

// Reads the display's connection when it has something (or a pad is to be read, or
// SDL's upkeep is due), then handles what SDL holds. `fresh_will_do`: not if it was
// looked at a moment ago (fresh_look_us); pads are read all the same.
void read_events(std::uint64_t now, bool force, bool fresh_will_do = false) {
  start_signal_passing();  // there before the first sleep, for a signal that comes just before it
  Display* d = display_connection();
  const bool pads = gamepads_polled(now);  // every time: it turns SDL's pad reading on and off
  pads_read = pads;
  const bool fresh = fresh_will_do && now >= last_look_us && now - last_look_us < fresh_look_us;
  if (force || !d || pads || now - win.last_pump_us >= upkeep_pump_us || (!fresh && events_at_display(d))) {
    SDL_PumpEvents();
    win.last_pump_us = now;
  }
  if (!fresh) last_look_us = now;
  take_window_events(now);
}

void note_keys_taken() {
  if (in.keys.bytes_read == keys_seen) return;
  keys_seen = in.keys.bytes_read;
  key_frames = frames_after_key;
}

void show(std::uint64_t now, std::uint64_t show_at) {
  if (in.window_closed) {
    win.last_present_us = now;
    return;
  }
  present(now, show_at);
}

// The frame for a wait from `now` to `until`.
void frame_for_wait(std::uint64_t now, std::uint64_t until) {
  if (!frame_pending()) {
    // The page was handed over for a later beat before the key was taken: at once now.
    if (key_frames > 0 && !in.window_closed && presenter_hurry(now)) --key_frames;
    return;
  }
  if (win.redraw) return show(now, now);
  if (key_frames > 0) {
    --key_frames;
    return show(now, now);
  }
  beat.period_us = win.frame_us;
  if (!beat.anchored && win.last_present_us != 0) {
    beat.anchored = true;  // the grid starts at the window's first frame
    beat.last_us = win.last_present_us;
  }
  std::uint64_t at = 0;
  if (take_beat(beat, now, until, at)) show(now, at);
}

// At the start of a wait from `now` to `until`: the page for the beat inside the wait,
// if there is one; at once after a key, and when the window needs painting anew (a new
// size, an expose).
void show_if_due(std::uint64_t now, std::uint64_t until) {
  frame_for_wait(now, until);
  wait_ends_at(beat, until);
}

// When a wait must wake for the window: in the text mode, for the cursor's next blink
// (a frame of the page never needs one: it was handed over before the wait began); and
// for a pad that has just come.
std::uint64_t next_wake_for_window(std::uint64_t now) {
  const std::uint64_t blink = text_view_shown() ? text_view_next_blink(now) : never;
  const std::uint64_t pads = gamepads_next_look(now);
  return blink < pads ? blink : pads;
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
  win.last_pump_us = now_us();  // SDL read the connection to the end
}

}  // namespace

void window_service(std::uint64_t now, bool overdue_only) {
  if (!win.window) return;
  // Ticks catching up after a sleep past a deadline: a key read now came after this tick.
  if (game_running_behind()) return;
  // Every call: a key already at the display's connection is the game's at this kbhit.
  read_events(now, !overdue_only);
  note_keys_taken();
  if (!frame_pending()) return;
  if (win.redraw || !overdue_only) return show(now, now);
  if (now >= win.last_present_us + overdue_us) show(now, now);
}

void window_before_wait(std::uint64_t until_us) {
  if (!win.window) return;
  if (game_running_behind()) {
    // The picture of this tick is the one at the game's own time: a beat inside this wait
    // by that time shows it (at once, for the clock is past it).
    show_if_due(game_time_us(), until_us);
    return;
  }
  const std::uint64_t now = now_us();
  read_events(now, false, true);
  note_keys_taken();
  show_if_due(now, until_us);
}

std::uint64_t window_wake_after(std::uint64_t deadline_us, std::uint64_t length_us) {
  // Not while something else must be looked at on time: a key just taken (its picture
  // goes at once), a key held (its repeats), a pad, the text view's cursor, a window
  // gone, or a display that cannot be slept on.
  if (!win.window || in.window_closed || key_frames > 0 || in.repeat.held || pads_read) return deadline_us;
  if (text_view_shown() || gamepads_next_look(now_us()) != never || !display_connection()) return deadline_us;
  if (!beat.anchored || win.frame_us == 0) return deadline_us;
  const std::uint64_t allowed = pc::detail::audio_streaming() ? run_behind_sounding_us : run_behind_quiet_us;
  return wake_after(deadline_us, length_us, beat.last_us, win.frame_us, allowed);
}

bool window_sleep_until(std::uint64_t until_us) {
  Display* d = display_connection();
  if (!d) return false;
  if (poke_fd < 0) poke_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Told before looking at Xlib's queue: an event the presenter moves there after this
  // look pokes the sleep.
  sleeping_past_deadline.store(true, std::memory_order_seq_cst);
  bool slept = false;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (XEventsQueued(d, QueuedAlready) == 0) {
    const std::uint64_t now = now_us();
    if (now >= until_us) {
      slept = true;
    } else {
      const std::uint64_t us = until_us - now;
      timespec t{};
      t.tv_sec = static_cast<time_t>(us / 1000000u);
      t.tv_nsec = static_cast<long>(us % 1000000u) * 1000;
      pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {poke_fd, POLLIN, 0}};
      const int n = ppoll(fds, poke_fd >= 0 ? 2 : 1, &t, nullptr);
      // Nothing came (or a signal cut the sleep short: the caller looks again).
      slept = n == 0 || (n < 0 && errno == EINTR);
      if (poke_fd >= 0 && (fds[1].revents & POLLIN)) {
        std::uint64_t count = 0;
        (void)!read(poke_fd, &count, sizeof count);
      }
    }
  }
#endif
  sleeping_past_deadline.store(false, std::memory_order_seq_cst);
  return slept;
}

void display_talked_to() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!sleeping_past_deadline.load(std::memory_order_seq_cst)) return;
  Display* d = shared_connection.load(std::memory_order_seq_cst);
  if (!d || poke_fd < 0 || XEventsQueued(d, QueuedAlready) == 0) return;
  const std::uint64_t one = 1;
  (void)!write(poke_fd, &one, sizeof one);
#endif
}

void window_watch_until(std::uint64_t until_us) {
  if (!win.window) return;
  std::uint64_t now = now_us();
  const std::uint64_t wake = next_wake_for_window(now);
  sleep_in_sdl(now, wake < until_us ? wake : until_us, false);
  now = now_us();
  read_events(now, false);
  show_if_due(now, until_us);
}

void window_wait_a_while(std::uint64_t until_us) {
  if (!win.window) return;
  std::uint64_t now = now_us();
  const std::uint64_t wake = next_wake_for_window(now);
  sleep_in_sdl(now, wake < until_us ? wake : until_us, false);
  now = now_us();
  read_events(now, false);
  show_if_due(now, now);
}

void window_wait_for_input() {
  if (!win.window) return;
  std::uint64_t now = now_us();
  read_events(now, false);
  note_keys_taken();
  show_if_due(now, never);  // getch is about to wait: the page for the next beat
  if (key_waiting(in.keys) || in.break_pending || in.window_closed) return;
  std::uint64_t until = next_wake_for_window(now);
  if (in.repeat.held && in.repeat.keys.count > 0 && in.repeat.next_us < until) until = in.repeat.next_us;
  sleep_in_sdl(now, until, true);
  beat_lost();
  now = now_us();
  wait_ends_at(beat, now);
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
