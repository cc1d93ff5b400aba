// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "pc/speaker.h"
#include "pc/timing.h"
#include "support/headless_fixture.h"

namespace {

struct step {
  int frequency;  // -1: nosound
  bool on;
  unsigned divisor;
};

TEST(speaker, low_frequencies_change_nothing_and_a_wrapped_one_is_nearly_silent) {
  pc::headless::reset();
  // The rows run in order on one speaker, so an ignored frequency must show the state the row
  // before left. 1193181 / 18 is 66287, more than 16 bits hold; 1193181 / 19 is 62799, which fits.
  const step steps[] = {
      {440, true, 2711},  {0, true, 2711},     {18, true, 2711},    {19, true, 62799},
      {65516, true, 18},  // -20 wrapped: divisor 18, an inaudible tone
      {-1, false, 18},    {5, false, 18},      {200, true, 5965},   {-1, false, 5965},
  };
  int i = 0;
  for (const step& s : steps) {
    if (s.frequency < 0)
      pc::nosound();
    else
      pc::sound(static_cast<std::uint16_t>(s.frequency));
    // Spaces the calls 10 ms apart, so call k is logged at 10 * k.
    pc::delay(10);
    EXPECT_EQ(pc::headless::speaker_on(), s.on) << "step " << i;
    if (s.on) {
      EXPECT_EQ(pc::headless::speaker_divisor(), s.divisor) << "step " << i;
    }
    ++i;
  }
  // Every call is logged, the ignored ones too, at the time it was made.
  const auto& log = pc::headless::speaker_log();
  ASSERT_EQ(log.size(), std::size(steps));
  for (std::size_t k = 0; k < log.size(); ++k) {
    EXPECT_EQ(log[k].at_ms, 10 * k);
    // The log's on tells which call was made, not whether the speaker sounds: the 5 Hz row is
    // logged as on though it stays silent.
    EXPECT_EQ(log[k].on, steps[k].frequency >= 0);
    EXPECT_EQ(log[k].frequency, steps[k].frequency < 0 ? 0 : steps[k].frequency);
  }
}

TEST(speaker, reset_silences_and_clears_the_log) {
  pc::headless::reset();
  pc::sound(1000);
  pc::headless::reset();
  EXPECT_FALSE(pc::headless::speaker_on());
  EXPECT_TRUE(pc::headless::speaker_log().empty());
}

}  // namespace
