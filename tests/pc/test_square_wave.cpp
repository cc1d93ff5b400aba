// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's samples, rendered without any audio device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pc/square_wave.h"

namespace {

using pc::detail::after_nosound;
using pc::detail::after_sound;
using pc::detail::make_square_wave;
using pc::detail::render;
using pc::detail::speaker_state;
using pc::detail::tone_change;

constexpr int rate = 48000;
constexpr float amp = 0.25f;

speaker_state tone(std::uint16_t f) { return after_sound(speaker_state{}, f); }
const speaker_state off{};

// Renders `frames` samples from a fresh renderer with the given changes.
std::vector<float> play(std::vector<tone_change> changes, std::size_t frames, int sample_rate = rate) {
  auto w = make_square_wave(sample_rate, amp, 1.0);
  std::vector<float> out(frames);
  render(w, changes.data(), changes.size(), out.data(), frames);
  return out;
}

// Sign changes between [from, to), placed by linear interpolation.
std::vector<double> crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
  std::vector<double> c;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((s[i - 1] > 0.0f) != (s[i] > 0.0f) && s[i - 1] != 0.0f) {
      c.push_back(static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
    }
  }
  return c;
}

double rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(SpeakerLogic, SoundTakesUnsigned16BitHertzAndIgnoresEighteenAndBelow) {
  const speaker_state playing{true, 2982};
  struct row {
    speaker_state before;
    std::uint16_t f;
    speaker_state after;
  };
  const row rows[] = {
      {off, 0, off},
      {off, 18, off},
      {playing, 0, playing},       // the crash tone's step 21 keeps its first tone
      {playing, 18, playing},
      {off, 19, {true, 62799}},
      {off, 400, {true, 2982}},
      {playing, 20, {true, 59659}},
      {off, 65516, {true, 18}},    // -20 wrapped: far above hearing
      {{false, 2982}, 300, {true, 3977}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(after_sound(r.before, r.f), r.after) << "f=" << r.f;
  }
  EXPECT_EQ(after_nosound(playing), (speaker_state{false, 2982}));
  EXPECT_EQ(after_nosound(off), off);
}

TEST(SquareWave, PitchIsTheTimerOverTheDivisor) {
  for (std::uint16_t f : std::initializer_list<std::uint16_t>{400, 300, 200, 20}) {
    const speaker_state s = tone(f);
    const auto out = play({{0, s}}, rate);  // one second
    const auto c = crossings(out, 0, out.size());
    ASSERT_GE(c.size(), 10u) << f;
    const double measured = static_cast<double>(c.size() - 1) * rate / (2.0 * (c.back() - c.front()));
    const double expected = 1193181.0 / static_cast<double>(1193181 / f);
    EXPECT_NEAR(measured, expected, expected * 0.002) << "f=" << f;
    EXPECT_NEAR(rms(out, rate / 10, out.size()), amp, 0.01) << "f=" << f;
  }
}

TEST(SquareWave, SwitchingOnTakesEffectAtItsSample) {
  const std::int64_t at = 1000;
  const auto out = play({{at, tone(400)}}, 2000);
  for (std::size_t i = 0; i < static_cast<std::size_t>(at); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_GT(out[at + 1], 0.0f);
  EXPECT_NEAR(out[at + 50], amp, 1e-4);  // full after the 1 ms ramp, still the first half cycle
}

TEST(SquareWave, PitchChangeKeepsThePhase) {
  // 400 Hz is 120 samples a cycle: at sample 1000 the wave is a third into a cycle, high.
  // Going on at 200 Hz from there, it falls 40 samples later; a restarted wave would
  // fall only after a whole half cycle of 120.
  const auto out = play({{0, tone(400)}, {1000, tone(200)}}, 1400);
  const auto c = crossings(out, 1000, out.size());
  ASSERT_FALSE(c.empty());
  EXPECT_NEAR(c.front(), 1040.0, 1.5);
}

TEST(SquareWave, StepsKeepTheirLengthsAtHalfAmplitude) {
  for (int ms : {1, 5, 7, 10}) {
    const std::int64_t on = 480, length = ms * rate / 1000;
    const auto out = play({{on, tone(300)}, {on + length, off}}, 2000);
    std::int64_t first = -1, last = -1;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (std::fabs(out[i]) >= amp / 2) {
        if (first < 0) first = static_cast<std::int64_t>(i);
        last = static_cast<std::int64_t>(i);
      }
    }
    EXPECT_NEAR(static_cast<double>(last + 1 - first), static_cast<double>(length), 1.0) << ms << " ms";
    EXPECT_EQ(out[static_cast<std::size_t>(on + length + 49)], 0.0f) << "fades within 1 ms";
  }
}

TEST(SquareWave, ToneAboveHearingIsSilentNotAliased) {
  // The crash tone's later steps: 65516 Hz asked, divisor 18, 66287 Hz.
  const auto alone = play({{0, tone(65516)}}, rate / 10);
  EXPECT_EQ(rms(alone, 0, alone.size()), 0.0);
  // Heard tone, then the inaudible one: the heard tone fades out and stays out.
  const auto after = play({{0, tone(400)}, {2400, tone(65156)}}, 4800);
  EXPECT_GT(rms(after, 0, 2400), 0.2);
  EXPECT_EQ(rms(after, 2400 + 48, after.size()), 0.0);
  // Above the stream's Nyquist frequency counts as unheard too.
  const auto low_rate = play({{0, tone(5000)}}, 800, 8000);
  EXPECT_EQ(rms(low_rate, 0, low_rate.size()), 0.0);
}

// Amplitude of one frequency in a Hann-windowed stretch (Goertzel).
double amplitude_at(const std::vector<float>& s, double hz) {
  const double n = static_cast<double>(s.size());
  const double coeff = 2.0 * std::cos(2.0 * M_PI * hz / rate);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / n);
    const double s0 = s[i] * hann + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return 2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / (n * 0.5);
}

TEST(SquareWave, HarmonicsAboveNyquistDoNotFoldBackIntoHearing) {
  // The highest tones the game plays. A plain two-level square puts about 0.011 to 0.018
  // of amplitude into these folded frequencies; the rounded edges keep it far lower.
  for (std::uint16_t f : std::initializer_list<std::uint16_t>{990, 400}) {
    const speaker_state s = tone(f);
    const double f0 = pc::detail::tone_hz(s.divisor);
    const auto out = play({{0, s}}, rate / 2);
    double folded = 0.0;
    int counted = 0;
    for (int k = 1; k < 400; k += 2) {
      double g = std::fmod(k * f0, static_cast<double>(rate));
      if (k * f0 < rate / 2.0) continue;
      if (g > rate / 2.0) g = rate - g;
      const double nearest = std::round((g / f0 - 1.0) / 2.0) * 2.0 + 1.0;
      if (g < 50.0 || g > 16000.0 || std::fabs(g - nearest * f0) < 12.0) continue;
      const double a = amplitude_at(out, g);
      folded += a * a;
      ++counted;
    }
    ASSERT_GT(counted, 50) << f;
    EXPECT_LT(std::sqrt(folded), 0.005) << "f=" << f;
    EXPECT_NEAR(amplitude_at(out, f0), 4.0 / M_PI * amp, 0.01) << "the tone itself is there";
  }
}

TEST(SquareWave, NoClickWhenTheSpeakerSwitches) {
  // 20 Hz holds its level for 25 ms, so every jump here is the ramp's own making.
  const auto out = play({{480, tone(20)}, {960, off}, {1440, tone(20)}, {1500, off}}, 2400);
  float worst = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - out[i - 1]));
  EXPECT_GT(worst, 0.0f);
  EXPECT_LE(worst, 2.5f * amp / 48.0f);  // a hard switch would jump by the whole amplitude
}

TEST(SquareWave, BlocksJoinSeamlessly) {
  const std::vector<tone_change> changes = {{100, tone(400)}, {700, tone(200)}, {900, off}};
  const auto whole = play(changes, 1440);
  auto w = make_square_wave(rate, amp, 1.0);
  std::vector<float> pieces(1440);
  std::size_t used = 0;
  for (std::size_t block = 0; block < 3; ++block) {
    used += render(w, changes.data() + used, changes.size() - used, pieces.data() + block * 480, 480);
  }
  EXPECT_EQ(used, changes.size());
  EXPECT_EQ(pieces, whole);
  // A change that arrives after its sample has passed takes effect at once.
  auto late = make_square_wave(rate, amp, 1.0);
  std::vector<float> out(480);
  render(late, nullptr, 0, out.data(), 480);
  const tone_change overdue{100, tone(400)};
  EXPECT_EQ(render(late, &overdue, 1, out.data(), 480), 1u);
  EXPECT_GT(out[1], 0.0f);
}

}  // namespace
