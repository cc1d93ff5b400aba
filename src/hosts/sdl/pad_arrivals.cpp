// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/pad_arrivals.h"

#include "hosts/sdl/job_control.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace pc::sdl {
namespace {

// Where pads appear: evdev nodes, and /dev itself for hidraw and for /dev/input's own
// coming.
constexpr const char* device_dirs = "/dev/input:/dev";
// After a folder changed, the system takes a moment to name the device and give it its
// rights (udev): SDL looks this often, for this long.
constexpr std::uint64_t look_every_us = 100'000;
constexpr std::uint64_t look_for_us = 2'000'000;
constexpr std::uint64_t never = UINT64_MAX;

int changes_fd = -1;  // inotify
int stop_fd = -1;     // eventfd: the thread's end
SDL_Thread* thread = nullptr;
Uint32 arrival_event = static_cast<Uint32>(-1);
bool sdl_reads_pads = true;  // SDL's own default
std::uint64_t look_until_us = 0;
std::uint64_t next_look_us = 0;
std::uint64_t looks = 0;
std::uint64_t seen_us = 0;

int watch_folders(void*) {
  for (;;) {
    pollfd p[2] = {{changes_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (p[1].revents) return 0;
    if (p[0].revents & POLLIN) {
      alignas(inotify_event) char buffer[4096];
      while (read(changes_fd, buffer, sizeof buffer) > 0) {
      }
      SDL_Event e{};
      e.type = arrival_event;
      SDL_PushEvent(&e);  // wakes SDL_WaitEventTimeout wherever it sleeps
    } else if (p[0].revents) {
      return 0;
    }
  }
}

void read_pads(bool on) {
  if (on == sdl_reads_pads) return;
  sdl_reads_pads = on;
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, on ? "1" : "0");
}

void look(std::uint64_t now) {
  SDL_JoystickUpdate();  // SDL's look for new devices among it
  ++looks;
  next_look_us = now + look_every_us;
}

}  // namespace

void pad_arrivals_start() {
  if (thread) return;
  read_pads(false);
  if (arrival_event == static_cast<Uint32>(-1)) arrival_event = SDL_RegisterEvents(1);
  if (arrival_event == static_cast<Uint32>(-1)) return;
  changes_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_fd = eventfd(0, EFD_CLOEXEC);
  bool watched = false;
  const char* asked = std::getenv("SK_PAD_DEVICE_DIRS");
  const std::string dirs = asked && *asked ? asked : device_dirs;
  for (std::size_t at = 0; changes_fd >= 0 && at <= dirs.size();) {
    const std::size_t end = dirs.find(':', at) == std::string::npos ? dirs.size() : dirs.find(':', at);
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() &&
        inotify_add_watch(changes_fd, dir.c_str(), IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM) >= 0)
      watched = true;
    at = end + 1;
  }
  if (watched && stop_fd >= 0) {
    const job_signals_held quiet;  // the job-control signals stay with the game's thread
    thread = SDL_CreateThread(watch_folders, "sk-pads", nullptr);
  }
  if (!thread) {
    // No way to hear of a new pad: SDL's own looks every few seconds, as before.
    pad_arrivals_stop();
    read_pads(true);
  }
}

void pad_arrivals_stop() {
  if (thread) {
    const std::uint64_t one = 1;
    (void)!write(stop_fd, &one, sizeof one);
    SDL_WaitThread(thread, nullptr);
    thread = nullptr;
  }
  if (changes_fd >= 0) close(changes_fd);
  if (stop_fd >= 0) close(stop_fd);
  changes_fd = stop_fd = -1;
  look_until_us = 0;
  read_pads(true);
}

bool pad_arrival_takes(const SDL_Event& e, std::uint64_t now_us) {
  if (arrival_event == static_cast<Uint32>(-1) || e.type != arrival_event) return false;
  look_until_us = now_us + look_for_us;
  seen_us = now_us;
  look(now_us);
  return true;
}

bool pad_arrivals_service(std::uint64_t now_us) {
  if (!thread) return sdl_reads_pads && SDL_NumJoysticks() > 0;
  const bool plugged = SDL_NumJoysticks() > 0;
  read_pads(plugged);
  if (!plugged && look_until_us != 0) {
    if (now_us >= look_until_us) look_until_us = 0;
    else if (now_us >= next_look_us) look(now_us);
  }
  return plugged;
}

std::uint64_t pad_arrivals_next_look(std::uint64_t now_us) {
  if (look_until_us == 0 || now_us >= look_until_us) return never;
  return next_look_us;
}

std::uint64_t pad_arrival_looks() { return looks; }
std::uint64_t pad_arrival_seen_us() { return seen_us; }

}  // namespace pc::sdl
