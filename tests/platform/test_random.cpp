/*
 * Checks that the generator gives a fixed sequence from seed 1, and that a headless reset brings
 * it back to that sequence's start after other seeding and drawing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"
#include "support/headless_fixture.h"

namespace {

std::vector<int> first_values(unsigned seed, int n) {
  pc::srand(seed);
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(pc::rand());
  return v;
}

TEST(random, known_sequences_from_a_seed) {
  pc::headless::reset();
  EXPECT_EQ(first_values(1, 5), (std::vector<int>{346, 130, 10982, 1090, 11656}));
}

TEST(random, fresh_machine_starts_from_state_one) {
  pc::headless::reset();
  pc::srand(77);
  pc::rand();
  pc::headless::reset();
  EXPECT_EQ(pc::rand(), 346);
}

}  // namespace
