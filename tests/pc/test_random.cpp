// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/random.h"
#include "pc/timing.h"
#include "support/headless_fixture.h"

namespace {

// Reseeds the shared generator, so the result does not depend on earlier draws, and leaves it n
// values further on.
std::vector<int> first_values(unsigned seed, int n) {
  pc::srand(seed);
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(pc::rand());
  return v;
}

TEST(random, known_sequences_from_a_seed) {
  pc::headless::reset();
  EXPECT_EQ(first_values(1, 5), (std::vector<int>{346, 130, 10982, 1090, 11656}));
  EXPECT_EQ(first_values(42, 5), (std::vector<int>{14544, 24056, 29925, 21512, 18870}));
}

TEST(random, fresh_machine_starts_from_state_one) {
  pc::headless::reset();
  // Moves the generator off its starting state, so only a working reset can bring back 346, the
  // first value from seed 1.
  pc::srand(77);
  pc::rand();
  pc::headless::reset();
  EXPECT_EQ(pc::rand(), 346);
}

TEST(random, random_n_scales_the_next_rand_value) {
  pc::headless::reset();
  // After srand(7) rand() gives 2424, 31604, 10557, 7276.
  pc::srand(7);
  // Each call uses up one rand() value, so these four lines must keep their order.
  EXPECT_EQ(pc::random(6), 0);          // 2424 * 6 / 32768
  EXPECT_EQ(pc::random(100), 96);       // 31604 * 100 / 32768
  // 10557 * 32767 is 345921219; divided by 32768 that is 10556.68, cut to 10556.
  EXPECT_EQ(pc::random(32767), 10556);  // needs the full 32-bit product
  EXPECT_EQ(pc::random(1), 0);
}

TEST(random, random_n_stays_in_range_and_reaches_both_ends) {
  pc::headless::reset();
  for (int n : {2, 3, 10, 80, 1000}) {
    pc::srand(static_cast<unsigned>(n));
    // Both start outside 0 to n - 1, so the first draw replaces them.
    int lo = n, hi = -1;
    for (int i = 0; i < 20000; ++i) {
      const int r = pc::random(n);
      ASSERT_GE(r, 0) << "n=" << n;
      ASSERT_LT(r, n) << "n=" << n;
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    EXPECT_EQ(lo, 0) << "n=" << n;
    EXPECT_EQ(hi, n - 1) << "n=" << n;
  }
}

TEST(random, time_follows_the_virtual_clock_and_randomize_takes_its_low_16_bits) {
  pc::headless::machine m;
  m.clock_seconds = 0x12345678;
  pc::headless::reset(m);
  long out = 0;
  EXPECT_EQ(pc::time(&out), 0x12345678);
  EXPECT_EQ(out, 0x12345678);
  pc::randomize();
  EXPECT_EQ(pc::rand(), 30874);  // the first value after srand(0x5678)
  // time() reports whole seconds: 999 ms leave it unchanged, and one more completes the second.
  pc::delay(999);
  EXPECT_EQ(pc::time(nullptr), 0x12345678);
  pc::delay(1);
  EXPECT_EQ(pc::time(nullptr), 0x12345679);
  pc::randomize();
  EXPECT_EQ(pc::rand(), 31220);  // after srand(0x5679)
}

}  // namespace
