// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's sound, computed: the timer's square wave as samples, band-limited so
// that what the ear cannot hear comes out as silence rather than as aliasing.
// Pure code: no device, no clock, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::detail {

// The timer that drives the speaker counts at this rate; a tone is this over its divisor.
inline constexpr std::uint32_t timer_hz = 1193181;

// What the speaker does: silent, or a square wave of timer_hz / divisor.
struct speaker_state {
  bool on = false;
  std::uint32_t divisor = 0;  // 0 until the first accepted sound
};

inline constexpr bool operator==(const speaker_state& a, const speaker_state& b) {
  return a.on == b.on && a.divisor == b.divisor;
}

// sound(f): f <= 18 changes nothing (the divisor would not fit the timer's 16 bits);
// else the divisor becomes timer_hz / f and the speaker is on.
speaker_state after_sound(speaker_state s, std::uint16_t f);
// nosound(): off; the divisor stays as the timer holds it.
speaker_state after_nosound(speaker_state s);
// The pitch of a divisor in hertz.
double tone_hz(std::uint32_t divisor);

// A change of the speaker that takes effect at a given sample of the stream.
struct tone_change {
  std::int64_t at_sample = 0;
  speaker_state state;
};

// The renderer's own state; one per output stream.
struct square_wave {
  int sample_rate = 48000;
  float amplitude = 0.25f;      // a moderate share of full scale
  float ramp_step = 0.0f;       // envelope change per sample (on/off ramps)
  double audible_limit = 0.0;   // tones above this render as silence
  double phase = 0.0;           // 0 to 1, kept across pitch changes
  double step = 0.0;            // cycles per sample of the tone that plays
  float envelope = 0.0f;        // 0 silent .. 1 full
  bool gate = false;            // envelope heads for 1 (true) or 0
  speaker_state state;          // the speaker as last changed
  std::int64_t position = 0;    // index of the next sample to render
};

// A silent renderer at `sample_rate`, with ramps of `ramp_ms` when the speaker switches.
square_wave make_square_wave(int sample_rate, float amplitude = 0.25f, double ramp_ms = 1.0);

// From now on the speaker is `s` (no phase reset: a pitch change glides on from where
// the wave stands; an inaudible or silent speaker fades out over the ramp).
void apply_change(square_wave& w, speaker_state s);

// True while nothing sounds and nothing is fading.
bool is_quiet(const square_wave& w);

// Fills out[0, frames) with samples position .. position + frames - 1 and advances
// position. `changes` are in order of at_sample; each takes effect at its sample, or at
// once if that sample is already past. Returns how many of them were used (those before
// the end of this block); the rest wait for a later block.
std::size_t render(square_wave& w, const tone_change* changes, std::size_t count, float* out,
                   std::size_t frames);

}  // namespace pc::detail
