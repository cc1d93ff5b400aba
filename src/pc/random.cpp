// SPDX-License-Identifier: GPL-2.0-or-later
// The compiler library's random source: a 32-bit linear congruential generator.
#include "pc/random.h"

#include <cstdint>

#include "pc/backend.h"
#include "pc/tap_point.h"

namespace pc {

namespace {
std::uint32_t state = 1;
}  // namespace

namespace detail {
std::uint64_t rand_calls = 0;
void reset_random_state() {
  state = 1;
  rand_calls = 0;
}
}  // namespace detail

int rand() {
  ++detail::rand_calls;
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

void srand(unsigned seed) { state = static_cast<std::uint32_t>(seed); }

int random(int n) {
  // 32-bit product, truncated towards zero, as the library computes it.
  return static_cast<int>(static_cast<std::int32_t>(rand()) * static_cast<std::int32_t>(n) / 32768);
}

long time(long* out) {
  const long t = tap::clock(detail::backend_time);
  if (out) *out = t;
  return t;
}

void randomize() { srand(static_cast<unsigned>(time(nullptr) & 0xFFFF)); }

}  // namespace pc
