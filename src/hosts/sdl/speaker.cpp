// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker through SDL audio. sound/nosound note the change with the game's time
// (where its last delay ended), so a step of the tone sequences is a whole number of
// samples long whatever the game did between its waits. The audio callback places each
// change by that time a couple of milliseconds behind real time, and keeps the stream
// there however the device takes its blocks (see stream_clock.h).
#include "pc/speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/notices.h"
#include "pc/square_wave.h"
#include "pc/tap_point.h"
#include "pc/stream_clock.h"
#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/window.h"

namespace pc::detail {

namespace {

constexpr int stream_rate = 48000;
constexpr int stream_frames = 256;           // 5.3 ms a block
constexpr std::size_t ring_capacity = 8192;  // over 2 s of the fastest clicking
constexpr std::size_t block_capacity = 512;  // changes taken into one callback
// A driver without a clock of its own (SDL's file writer, the silent one) sleeps whole
// milliseconds between blocks: 5 for 5.3 ms of sound, so it runs ahead of real time. Its
// callback waits for the block's time instead, at most this long.
constexpr std::int64_t longest_hold_ns = 12'000'000;
// Such a driver falls behind the block by the same fraction of a millisecond each time
// (5 ms of sleep for 5.3 ms of sound); holding to the target exactly would cost a second
// sleep every block. The hold goes this far past the target instead, so the next blocks
// (about three) need none. The least lag of the pace's run of blocks stays at the target,
// so the pace corrects nothing for it; a tone reaches the stream at most this much later
// (2 ms put the slowest changes too near the 15 ms that a tone may take to the stream on
// a busy machine). Drivers with a clock of their own take each block when they need it:
// one wake-up.
constexpr std::int64_t hold_ahead_ns = 1'000'000;
// After this much silence the callback sleeps until the speaker is next changed, where
// the driver lets it: no wake-ups while no tone sounds. The device plays out what it
// holds and then runs dry, which is silence too; the stream starts again from the
// change that wakes it. Not for the file writer, whose blocks are the record of time,
// nor for drivers that call back from a thread of their own (pipewire, jack).
constexpr std::int64_t rest_after_ns = 250'000'000;

struct timed_state {
  std::int64_t at_ns;    // the game's time of the change
  std::int64_t made_ns;  // the wall time it was made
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
bool held_quiet = false;  // speaker_quiet
std::atomic<audio_watcher> watcher{nullptr};

// The callback's side.
square_wave wave;
stream_pace pace;
bool clockless = false;
bool first_block = true;
int device_rate = stream_rate;
int device_frames = stream_frames;
tone_change block_changes[block_capacity];
handed_change block_handed[block_capacity];
std::atomic<std::int64_t> rendered_through_ns{0};  // game time the sound has caught up to
std::atomic<std::uint64_t> blocks{0};
// The pace's corrections as the callback last left them, for audio_statistics.
std::atomic<std::uint64_t> corrections[4] = {};

// The callback's rest while nothing sounds, and what ends it.
bool may_rest = false;            // set while the device is paused
std::int64_t quiet_since_ns = 0;  // stream time the wave went quiet
std::mutex rest_mutex;
std::condition_variable rest_wake;
bool rest_over = false;  // under rest_mutex
bool closing = false;    // under rest_mutex: no rest from now on
std::atomic<bool> resting{false};
std::atomic<std::uint64_t> rests{0};

void end_rest() {
  if (!resting.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(rest_mutex);
  rest_over = true;
  rest_wake.notify_one();
}

// The speaker is off and its fade is over. (A tone too high to hear is silent as well,
// but it is a step of a sequence: its length is kept.)
bool silent() { return !wave.state.on && is_quiet(wave); }

// In the callback: true when it rested, and the stream is to start again from now.
bool rest_while_silent() {
  if (!may_rest) return false;
  if (!silent()) {
    quiet_since_ns = 0;
    return false;
  }
  const std::int64_t here = time_of(pace.clock, wave.position);
  if (quiet_since_ns == 0) quiet_since_ns = here;
  {
    std::lock_guard<std::mutex> hold(ring_mutex);
    if (ring_count > 0) return false;
  }
  if (here - quiet_since_ns < rest_after_ns) return false;
  std::unique_lock<std::mutex> hold(rest_mutex);
  if (closing) return false;
  rest_over = false;
  resting.store(true, std::memory_order_release);
  // A change made just before `resting` was set is in the ring already: look once more.
  bool changed = false;
  {
    std::lock_guard<std::mutex> ring_hold(ring_mutex);
    changed = ring_count > 0;
  }
  if (!changed) rest_wake.wait(hold, [] { return rest_over || closing; });
  resting.store(false, std::memory_order_release);
  quiet_since_ns = 0;
  rests.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void tell_no_audio(const char* reason) {
  if (told_no_audio) return;
  told_no_audio = true;
  char line[300];
  std::snprintf(line, sizeof line, "Zvuk neni k dispozici: %s", reason);
  pc::sdl::notice(line);
}

// The speaker as the stream should have it from the game's time `at` on.
void queue_state_at(speaker_state s, std::int64_t at) {
  if (!streaming.load(std::memory_order_relaxed)) return;
  last_change_ns = at;
  {
    std::lock_guard<std::mutex> hold(ring_mutex);
    if (ring_count == ring_capacity) {
      ring_first = (ring_first + 1) % ring_capacity;
      --ring_count;
    }
    ring[(ring_first + ring_count) % ring_capacity] = timed_state{at, now_ns(), s};
    ++ring_count;
  }
  end_rest();  // after the ring's lock: the rest takes them the other way round
}

void hold_until(std::int64_t wake_ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(wake_ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(wake_ns % 1'000'000'000);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
}

// A tone change of the game's, at the game's own time.
void queue_state(speaker_state s) {
  queue_state_at(s, static_cast<std::int64_t>(pc::sdl::game_time_us()) * 1000);
}

void note_change(speaker_state s) {
  if (s == game_speaker) return;
  game_speaker = s;
  if (!held_quiet) queue_state(s);
}

void fill(void*, Uint8* stream, int len) {
  if (first_block) {
    // This thread's waits to the microsecond too, as the game's (the default is 50 us).
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    first_block = false;
  }
  float* out = reinterpret_cast<float*>(stream);
  const std::size_t frames = static_cast<std::size_t>(len) / sizeof(float);
  const auto n_frames = static_cast<std::int64_t>(frames);
  if (rest_while_silent()) pace.started = false;
  std::int64_t now = now_ns();
  if (!pace.started) start_stream(pace, device_rate, now, wave.position, n_frames);
  std::int64_t lag = block_lag(pace, now, wave.position, n_frames);
  if (clockless && lag < pace.settings.target_ns) {
    const std::int64_t hold = pace.settings.target_ns + hold_ahead_ns - lag;
    hold_until(now + (hold < longest_hold_ns ? hold : longest_hold_ns));
    now = now_ns();
    lag = block_lag(pace, now, wave.position, n_frames);
  }
  std::size_t n = 0;
  {
    std::lock_guard<std::mutex> hold(ring_mutex);
    const std::int64_t next = ring_count > 0 ? ring[ring_first].at_ns : INT64_MAX;
    const bool quiet = silent() && next >= time_of(pace.clock, wave.position);
    pace_block(pace, lag, wave.position, quiet, next);
    const std::int64_t block_end = time_of(pace.clock, wave.position + n_frames);
    while (ring_count > 0 && n < block_capacity && ring[ring_first].at_ns < block_end) {
      const timed_state& t = ring[ring_first];
      const std::int64_t at = sample_for(pace.clock, t.at_ns);
      block_changes[n].at_sample = at > wave.position ? at : wave.position;  // late: at once
      block_changes[n].state = t.state;
      block_handed[n] = handed_change{t.made_ns, t.at_ns, block_changes[n].at_sample, 0, t.state};
      ++n;
      ring_first = (ring_first + 1) % ring_capacity;
      --ring_count;
    }
  }
  const std::size_t used = render(wave, block_changes, n, out, frames);
  for (std::size_t i = used; i < n; ++i) apply_change(wave, block_changes[i].state);
  rendered_through_ns.store(time_of(pace.clock, wave.position), std::memory_order_release);
  blocks.fetch_add(1, std::memory_order_relaxed);
  corrections[0].store(pace.quiet_in, std::memory_order_relaxed);
  corrections[1].store(pace.quiet_out, std::memory_order_relaxed);
  corrections[2].store(pace.forced_in, std::memory_order_relaxed);
  corrections[3].store(pace.forced_out, std::memory_order_relaxed);
  if (const audio_watcher w = watcher.load(std::memory_order_acquire)) {
    const std::int64_t handed = now_ns();
    for (std::size_t i = 0; i < n; ++i) {
      block_handed[i].handed_ns = handed;
      w(block_handed[i]);
    }
  }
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

// The Pause key: silent from the moment it is pressed, the tone again from the moment
// the pause ends, so a tone cut by it keeps its whole length (its delay moves on too).
void speaker_hold(bool held) { queue_state_at(held ? after_nosound(game_speaker) : game_speaker, now_ns()); }

void speaker_quiet(bool on) {
  if (held_quiet == on) return;
  held_quiet = on;
  queue_state_at(on ? after_nosound(game_speaker) : game_speaker, now_ns());
}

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
  device_frames = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool named = driver != nullptr;
  clockless = named && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0);
  may_rest = named && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "alsa") == 0 ||
                       std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "dsp") == 0);
  quiet_since_ns = 0;
  closing = false;  // no callback runs yet
  wave = make_square_wave(device_rate);
  pace = stream_pace{};
  // The hold's margin is the stream's own, not lateness: a stall may add as much to it
  // as before before a sounding tone is cut to catch up.
  if (clockless) pace.settings.late_limit_ns += hold_ahead_ns;
  for (auto& c : corrections) c.store(0);
  blocks.store(0);
  rests.store(0);
  first_block = true;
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
    // blocks so the device has written them too.
    if (last_change_ns != 0) {
      const std::int64_t target = last_change_ns + 3'000'000 + 2 * time_of(stream_clock{device_rate, 0, 0}, device_frames);
      const std::int64_t give_up = now_ns() + 250'000'000;
      while (rendered_through_ns.load(std::memory_order_acquire) < target && now_ns() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    streaming.store(false);
    {
      std::lock_guard<std::mutex> hold(rest_mutex);
      closing = true;
      rest_wake.notify_one();
    }
    SDL_CloseAudioDevice(device);
    device = 0;
    last_change_ns = 0;
  }
  if (audio_subsystem_up) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_subsystem_up = false;
  }
}

bool audio_streaming() { return device != 0 && streaming.load(std::memory_order_relaxed); }

void audio_watch(audio_watcher w) { watcher.store(w, std::memory_order_release); }

audio_stats audio_statistics() {
  // Read without the device's lock: the callback may be resting with it.
  audio_stats s{};
  if (device == 0) return s;
  s.open = true;
  s.rate = device_rate;
  s.frames = device_frames;
  s.clockless = clockless;
  s.blocks = blocks.load(std::memory_order_relaxed);
  s.quiet_in = corrections[0].load(std::memory_order_relaxed);
  s.quiet_out = corrections[1].load(std::memory_order_relaxed);
  s.forced_in = corrections[2].load(std::memory_order_relaxed);
  s.forced_out = corrections[3].load(std::memory_order_relaxed);
  s.rests = rests.load(std::memory_order_relaxed);
  return s;
}

}  // namespace pc::detail

namespace pc {

void sound(std::uint16_t f) {
  // A playback watched at another pace is silent: a tone at 64x would be noise.
  if (!tap::tones_heard()) return detail::note_change(detail::after_nosound(detail::game_speaker));
  detail::note_change(detail::after_sound(detail::game_speaker, f));
}

void nosound() { detail::note_change(detail::after_nosound(detail::game_speaker)); }

}  // namespace pc
