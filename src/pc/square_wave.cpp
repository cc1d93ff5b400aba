// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/square_wave.h"

#include <algorithm>

namespace pc::detail {

namespace {

// Nothing above this is heard; a square this high would only alias into the band.
constexpr double hearing_limit_hz = 20000.0;

// The correction that rounds off a unit step of the wave at phase 0, spread over one
// sample on each side, so the edges carry no energy above the sample rate's reach.
double blep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

double square_at(double t, double dt) {
  double v = t < 0.5 ? 1.0 : -1.0;
  v += blep(t, dt);
  double half = t + 0.5;
  if (half >= 1.0) half -= 1.0;
  v -= blep(half, dt);
  return v;
}

}  // namespace

speaker_state after_sound(speaker_state s, std::uint16_t f) {
  // 18 and below would need a divisor over 65535: the speaker keeps what it does.
  if (f <= 18) return s;
  return speaker_state{true, timer_hz / f};
}

speaker_state after_nosound(speaker_state s) {
  s.on = false;
  return s;
}

double tone_hz(std::uint32_t divisor) {
  return divisor == 0 ? 0.0 : static_cast<double>(timer_hz) / static_cast<double>(divisor);
}

square_wave make_square_wave(int sample_rate, float amplitude, double ramp_ms) {
  square_wave w;
  w.sample_rate = sample_rate;
  w.amplitude = amplitude;
  const double ramp_samples = std::max(1.0, ramp_ms * static_cast<double>(sample_rate) / 1000.0);
  w.ramp_step = static_cast<float>(1.0 / ramp_samples);
  w.audible_limit = std::min(hearing_limit_hz, 0.45 * static_cast<double>(sample_rate));
  return w;
}

void apply_change(square_wave& w, speaker_state s) {
  w.state = s;
  const double hz = tone_hz(s.divisor);
  const bool audible = s.on && hz > 0.0 && hz <= w.audible_limit;
  if (audible) {
    // From full quiet the wave starts on a fresh rising edge; a sounding or fading
    // wave keeps its phase so a pitch change makes no click.
    if (w.envelope <= 0.0f) w.phase = 0.0;
    w.step = hz / static_cast<double>(w.sample_rate);
  }
  // Silent or inaudible: fade out on the pitch that was last heard.
  w.gate = audible;
}

bool is_quiet(const square_wave& w) { return !w.gate && w.envelope <= 0.0f; }

std::size_t render(square_wave& w, const tone_change* changes, std::size_t count, float* out,
                   std::size_t frames) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    while (used < count && changes[used].at_sample <= w.position) {
      apply_change(w, changes[used].state);
      ++used;
    }
    if (w.gate) {
      w.envelope = std::min(1.0f, w.envelope + w.ramp_step);
    } else if (w.envelope > 0.0f) {
      w.envelope = std::max(0.0f, w.envelope - w.ramp_step);
    }
    if (w.envelope > 0.0f) {
      const double v = square_at(w.phase, w.step);
      out[i] = static_cast<float>(v * static_cast<double>(w.envelope * w.amplitude));
      w.phase += w.step;
      if (w.phase >= 1.0) w.phase -= 1.0;
    } else {
      out[i] = 0.0f;
    }
    ++w.position;
  }
  return used;
}

}  // namespace pc::detail
