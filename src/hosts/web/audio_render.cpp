// SPDX-License-Identifier: GPL-2.0-or-later
// The audio worklet's side of the speaker: the page's changes, each at its sample, and
// the band-limited square wave (common/square_wave.h, as the window renders it). The
// worklet runs these exports in an instance of its own of the same module, which shares
// nothing with the game's: no constructors run there, so only constant state is used.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "pc/square_wave.h"

namespace {

using pc::detail::square_wave;
using pc::detail::tone_change;

constexpr std::size_t queue_capacity = 8192;  // over 2 s of the fastest clicking
constexpr std::size_t max_block = 1024;

square_wave wave;
tone_change queue[queue_capacity];
std::size_t queue_first = 0;
std::size_t queue_count = 0;
tone_change block[queue_capacity];
float out[max_block];

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void sk_audio_start(int sample_rate) {
  wave = pc::detail::make_square_wave(sample_rate);
  queue_first = 0;
  queue_count = 0;
}

// A change at `at_sample`; full, the oldest goes (each change carries the whole state).
EMSCRIPTEN_KEEPALIVE void sk_audio_change(double at_sample, int on, int divisor) {
  if (queue_count == queue_capacity) {
    queue_first = (queue_first + 1) % queue_capacity;
    --queue_count;
  }
  tone_change& c = queue[(queue_first + queue_count) % queue_capacity];
  c.at_sample = static_cast<std::int64_t>(at_sample);
  c.state = pc::detail::speaker_state{on != 0, static_cast<std::uint32_t>(divisor)};
  ++queue_count;
}

// `frames` samples from stream sample `position` on; a pointer to them.
EMSCRIPTEN_KEEPALIVE const float* sk_audio_render(int frames, double position) {
  const std::size_t n = frames < 0 ? 0 : (static_cast<std::size_t>(frames) > max_block ? max_block : static_cast<std::size_t>(frames));
  wave.position = static_cast<std::int64_t>(position);
  const std::int64_t end = wave.position + static_cast<std::int64_t>(n);
  std::size_t count = 0;
  while (count < queue_count && queue[(queue_first + count) % queue_capacity].at_sample < end) {
    block[count] = queue[(queue_first + count) % queue_capacity];
    ++count;
  }
  const std::size_t used = pc::detail::render(wave, block, count, out, n);
  for (std::size_t i = used; i < count; ++i) pc::detail::apply_change(wave, block[i].state);
  queue_first = (queue_first + count) % queue_capacity;
  queue_count -= count;
  return out;
}

}  // extern "C"
