// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/headless/headless.h"
#include "sound/tones.h"

namespace {

namespace hl = pc::headless;

struct call {
  std::uint64_t at;
  bool on;
  std::uint16_t f;
  bool operator==(const call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const call& c) {
  return os << '{' << c.at << "ms " << (c.on ? "sound " : "nosound ") << c.f << '}';
}

std::vector<call> logged() {
  std::vector<call> out;
  for (const auto& e : hl::speaker_log()) out.push_back({e.at_ms, e.on, e.frequency});
  return out;
}

call on(std::uint64_t at, int f) { return {at, true, static_cast<std::uint16_t>(f)}; }
call off(std::uint64_t at) { return {at, false, 0}; }

class Tones : public ::testing::Test {
 protected:
  void SetUp() override { hl::reset(); }
};

// Each gated sequence: what it sends with sound on, and how long it takes either way.
struct gated_case {
  const char* name;
  std::function<void(std::int16_t)> play;
  std::function<std::vector<call>()> expected;
  std::uint64_t length_ms;
};

std::vector<gated_case> gated_cases() {
  return {
      {"menu beep", [](std::int16_t s) { sk::menu_beep(s); },
       [] { return std::vector<call>{on(0, 400), off(20)}; }, 20},
      {"tick click at 60", [](std::int16_t s) { sk::tick_click(s, 60); },
       [] { return std::vector<call>{on(0, 200), off(60)}; }, 60},
      {"tick click at 1", [](std::int16_t s) { sk::tick_click(s, 1); },
       [] { return std::vector<call>{on(0, 200), off(1)}; }, 1},
      // 400, 410 ... 690 Hz, 10 ms each.
      {"rising sweep", [](std::int16_t s) { sk::rising_sweep(s); },
       [] {
         std::vector<call> v;
         for (int step = 0; step < 30; ++step) v.push_back(on(10u * step, 400 + 10 * step));
         v.push_back(off(300));
         return v;
       },
       300},
      // 55 steps: a falling tone for 10 ms (700 down by 10), a rising one for 5 ms (400 up by 3).
      {"closing sweep", [](std::int16_t s) { sk::closing_sweep(s); },
       [] {
         std::vector<call> v;
         for (int step = 0; step < 55; ++step) {
           v.push_back(on(15u * step, 700 - 10 * step));
           v.push_back(on(15u * step + 10, 400 + 3 * step));
         }
         v.push_back(off(825));
         return v;
       },
       825},
  };
}

TEST_F(Tones, GatedSequencesWithSoundOn) {
  for (const auto& c : gated_cases()) {
    hl::reset();
    c.play(1);
    EXPECT_EQ(logged(), c.expected()) << c.name;
    EXPECT_EQ(hl::now_ms(), c.length_ms) << c.name;
    EXPECT_FALSE(hl::speaker_on()) << c.name << " leaves the speaker silent";
  }
}

TEST_F(Tones, GatedSequencesWithSoundOffAreSilentAndJustAsLong) {
  for (const auto& c : gated_cases()) {
    hl::reset();
    c.play(0);
    EXPECT_TRUE(hl::speaker_log().empty()) << c.name << " touched the speaker";
    EXPECT_EQ(hl::now_ms(), c.length_ms) << c.name;
  }
}

TEST_F(Tones, ClosingSweepEndsOnA562HzTone) {
  sk::closing_sweep(1);
  const auto& log = hl::speaker_log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].frequency, 562);
  EXPECT_EQ(log[log.size() - 2].at_ms, 820u);
}

// The crash tone: 40 steps of 10 ms. Each step asks for the first tone (500 down by 10)
// and at once for the second (400 down by 20); the second's counter goes negative and
// reaches the speaker wrapped to 16 bits.
TEST_F(Tones, CrashToneCalls) {
  std::vector<call> expected;
  for (int step = 0; step < 40; ++step) {
    expected.push_back(on(10u * step, 500 - 10 * step));
    expected.push_back(on(10u * step, (400 - 20 * step + 65536) % 65536));
  }
  expected.push_back(off(400));
  sk::zvuk();
  EXPECT_EQ(logged(), expected);
  EXPECT_EQ(hl::now_ms(), 400u);
  ASSERT_GT(hl::speaker_log().size(), 43u);
  EXPECT_EQ(hl::speaker_log()[43].frequency, 65516) << "-20 reaches the speaker as 65516";
}

// What is heard in each step: the speaker ignores 0, so step 21 keeps 300 Hz; the wrapped
// values give the smallest divisor, a tone no one hears.
TEST_F(Tones, CrashToneWhatSoundsInEachStep) {
  std::vector<unsigned> divisors;
  hl::on_delay([&](std::uint16_t) { divisors.push_back(hl::speaker_divisor()); });
  sk::zvuk();
  hl::on_delay(nullptr);

  ASSERT_EQ(divisors.size(), 40u);
  for (int step = 1; step <= 40; ++step) {
    unsigned expected;
    if (step <= 20) expected = 1193181u / static_cast<unsigned>(400 - 20 * (step - 1));
    else if (step == 21) expected = 1193181u / 300u;
    else expected = 1193181u / static_cast<unsigned>(65536 + 400 - 20 * (step - 1));
    EXPECT_EQ(divisors[step - 1], expected) << "step " << step;
  }
  EXPECT_EQ(divisors[21], 18u);
}

// The victory tone: 95 steps of 17 ms, 10 ms of the rising first tone (50 up by 10) and
// 7 ms of the second (200 up by 5).
TEST_F(Tones, VictoryTone) {
  std::vector<call> expected;
  for (int step = 0; step < 95; ++step) {
    expected.push_back(on(17u * step, 50 + 10 * step));
    expected.push_back(on(17u * step + 10, 200 + 5 * step));
  }
  expected.push_back(off(1615));
  sk::zvuk2();
  EXPECT_EQ(logged(), expected);
  EXPECT_EQ(hl::now_ms(), 1615u);
  const auto got = logged();
  ASSERT_EQ(got.size(), 191u);
  EXPECT_EQ(got[188].f, 990) << "the first tone ends at 990 Hz";
  EXPECT_EQ(got[189].f, 670) << "the second tone ends at 670 Hz";
}

}  // namespace
