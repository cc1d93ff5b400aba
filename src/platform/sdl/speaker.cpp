// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker through SDL audio. sound/nosound note the change with the time it was
// made; the audio callback plays each change a fixed latency after it happened, placed
// by sample count, so short steps keep their length however the callbacks fall.
#include "platform/speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/sdl/audio_output.h"
#include "platform/sdl/game_clock.h"
#include "platform/sdl/notices.h"
#include "platform/common/square_wave.h"

namespace pc::detail {

namespace {

constexpr int stream_rate = 48000;
constexpr int stream_frames = 480;                 // 10 ms per callback
constexpr std::int64_t latency_ns = 30'000'000;    // room for late or bunched callbacks
// While nothing sounds and nothing waits, the sample clock may be set to the callback's
// time again: repeating or skipping silence is harmless, and it keeps a drifting device
// from eating the latency.
constexpr std::int64_t quiet_realign_ns = 15'000'000;
// A device that stalled (or, like the disk writer, runs a per cent slow through a long
// stretch of sound) this far is followed at any cost.
constexpr std::int64_t stall_realign_ns = 2'000'000'000;
constexpr std::size_t ring_capacity = 8192;        // over 2 s of the fastest clicking
constexpr std::size_t block_capacity = 512;        // changes taken into one callback

struct timed_state {
  std::int64_t at_ns;
  speaker_state state;
};

// The game's clock on both sides: a change and the callback that plays it agree on when
// it was, even across a stop of the process.
std::int64_t now_ns() { return static_cast<std::int64_t>(pc::sdl::game_clock_ns()); }

// Shared by the game thread and the callback, under ring_mutex. Full: the oldest
// change goes, as every entry carries the whole state of the speaker.
std::mutex ring_mutex;
timed_state ring[ring_capacity];
std::size_t ring_first = 0;
std::size_t ring_count = 0;

// The game thread's side.
speaker_state game_speaker;
SDL_AudioDeviceID device = 0;
bool audio_subsystem_up = false;
bool told_no_audio = false;
std::atomic<bool> streaming{false};
std::int64_t last_change_ns = 0;

// The callback's side.
square_wave wave;
bool anchored = false;
std::int64_t anchor_ns = 0;  // wall time that sample 0 stands for, before the latency
int device_rate = stream_rate;
tone_change block_changes[block_capacity];
std::atomic<std::int64_t> rendered_through_ns{0};  // wall time the sound has caught up to

void tell_no_audio(const char* reason) {
  if (told_no_audio) return;
  told_no_audio = true;
  char line[300];
  std::snprintf(line, sizeof line, "Zvuk neni k dispozici: %s", reason);
  pc::sdl::notice(line);
}

// The speaker as the stream should have it from now on.
void queue_state(speaker_state s) {
  if (!streaming.load(std::memory_order_relaxed)) return;
  const std::int64_t at = now_ns();
  last_change_ns = at;
  std::lock_guard<std::mutex> hold(ring_mutex);
  if (ring_count == ring_capacity) {
    ring_first = (ring_first + 1) % ring_capacity;
    --ring_count;
  }
  ring[(ring_first + ring_count) % ring_capacity] = timed_state{at, s};
  ++ring_count;
}

void note_change(speaker_state s) {
  if (s == game_speaker) return;
  game_speaker = s;
  queue_state(s);
}

void fill(void*, Uint8* stream, int len) {
  const std::int64_t now = now_ns();
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(len) / sizeof(float);
  if (!anchored) {
    anchor_ns = now;
    anchored = true;
  }
  std::size_t n = 0;
  {
    std::lock_guard<std::mutex> hold(ring_mutex);
    const std::int64_t drift = now - (anchor_ns + samples_to_ns(wave.position, device_rate));
    const std::int64_t off = drift < 0 ? -drift : drift;
    if ((off > quiet_realign_ns && ring_count == 0 && is_quiet(wave)) || off > stall_realign_ns) {
      anchor_ns = now - samples_to_ns(wave.position, device_rate);
    }
    const std::int64_t block_end =
        wave.position + static_cast<std::int64_t>(frames);
    const std::int64_t due_before =
        anchor_ns + samples_to_ns(block_end, device_rate) - latency_ns;
    while (ring_count > 0 && n < block_capacity && ring[ring_first].at_ns < due_before) {
      const timed_state& t = ring[ring_first];
      block_changes[n].at_sample = sample_at(t.at_ns, anchor_ns, latency_ns, device_rate);
      block_changes[n].state = t.state;
      ++n;
      ring_first = (ring_first + 1) % ring_capacity;
      --ring_count;
    }
  }
  const std::size_t used = render(wave, block_changes, n, out, frames);
  for (std::size_t i = used; i < n; ++i) apply_change(wave, block_changes[i].state);
  rendered_through_ns.store(anchor_ns + samples_to_ns(wave.position, device_rate) - latency_ns,
                            std::memory_order_release);
}

// The sound libraries under SDL write their own complaints to stderr while they look
// for a device, over the game's terminal; our one line says what matters.
struct quiet_stderr {
  int saved = -1;
  quiet_stderr() {
    std::fflush(stderr);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return;
    saved = ::dup(2);
    if (saved >= 0) ::dup2(null_fd, 2);
    ::close(null_fd);
  }
  ~quiet_stderr() {
    if (saved < 0) return;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
  }
};

bool open_device(SDL_AudioSpec& have) {
  quiet_stderr hush;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  audio_subsystem_up = true;
  SDL_AudioSpec want{};
  want.freq = stream_rate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = stream_frames;
  want.callback = fill;
  device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  return device != 0;
}

}  // namespace

void speaker_hold(bool held) { queue_state(held ? after_nosound(game_speaker) : game_speaker); }

void audio_open() {
  if (device != 0) return;
  SDL_AudioSpec have{};
  if (!open_device(have)) {
    tell_no_audio(SDL_GetError());
    if (audio_subsystem_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_up = false;
    return;
  }
  // The device is still paused: the callback's state is ours to set.
  device_rate = have.freq;
  wave = make_square_wave(device_rate);
  anchored = false;
  rendered_through_ns.store(0);
  {
    std::lock_guard<std::mutex> hold(ring_mutex);
    ring_first = 0;
    ring_count = 0;
  }
  streaming.store(true);
  if (game_speaker.on) {
    const speaker_state s = game_speaker;
    game_speaker = speaker_state{};
    note_change(s);
  }
  SDL_PauseAudioDevice(device, 0);
}

void audio_close_now() {
  last_change_ns = 0;  // nothing left to play out
  audio_close();
}

void audio_close() {
  if (device != 0) {
    // Let the last change and its fade come out before the device goes, and two more
    // buffers so the device has written them too.
    if (last_change_ns != 0) {
      const std::int64_t target =
          last_change_ns + 3'000'000 + 2 * samples_to_ns(stream_frames, stream_rate);
      const std::int64_t give_up = now_ns() + 250'000'000;
      while (rendered_through_ns.load(std::memory_order_acquire) < target && now_ns() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    streaming.store(false);
    SDL_CloseAudioDevice(device);
    device = 0;
    last_change_ns = 0;
  }
  if (audio_subsystem_up) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_up = false;
  }
}

}  // namespace pc::detail

namespace pc {

void sound(std::uint16_t f) { detail::note_change(detail::after_sound(detail::game_speaker, f)); }

void nosound() { detail::note_change(detail::after_nosound(detail::game_speaker)); }

}  // namespace pc
