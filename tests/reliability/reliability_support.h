// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for the long runs and key storms: heap in use, a quick scan of the whole page,
// a test-side random source, and a mirror of the game's random source so that a soak can
// tell where a tick's obstacle and slowing point were drawn without disturbing play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "pc/screen_memory.h"
#include "pc/random.h"

namespace reliability {

// Bytes of heap in use. Under AddressSanitizer the C library's allocator is not the one
// in use, so ask the sanitizer's.
inline std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// True when every pixel of the page is one of the 16 palette colours. Eight pixels at a
// time: fast enough to run at the end of every round of a ten-million-tick soak.
inline bool page_all_palette() {
  const pc::detail::graphics_page& p = pc::detail::page();
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* row = p.pixels[y];
    for (int x = 0; x + 8 <= p.width; x += 8) {
      std::uint64_t w;
      std::memcpy(&w, row + x, sizeof w);
      if ((w & 0xF0F0F0F0F0F0F0F0ull) != 0) return false;
    }
  }
  return true;
}

// The test's own random source (xorshift), so test choices never touch the game's.
struct test_rng {
  std::uint64_t s;
  explicit test_rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s >> 32);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  bool one_in(int n) { return n > 0 && below(n) == 0; }
};

// The game's generator: state * 22695477 + 1, bits 16 to 30 out.
namespace lcg {
constexpr std::uint32_t multiplier = 22695477u;
constexpr std::uint32_t inverse_multiplier = [] {
  std::uint32_t x = multiplier;  // right to 3 bits; each step doubles that
  for (int i = 0; i < 5; ++i) x *= 2u - multiplier * x;
  return x;
}();
static_assert(multiplier * inverse_multiplier == 1u);

constexpr std::uint32_t forward(std::uint32_t s, int n = 1) {
  for (int i = 0; i < n; ++i) s = s * multiplier + 1u;
  return s;
}
constexpr std::uint32_t back(std::uint32_t s, int n = 1) {
  for (int i = 0; i < n; ++i) s = (s - 1u) * inverse_multiplier;
  return s;
}
constexpr int output(std::uint32_t state_after) { return static_cast<int>((state_after >> 16) & 0x7FFFu); }

// The game's state is `known` moved on by some number of draws, at most `most`. Finds how
// many by drawing two numbers, puts the state back where it was and returns the count
// (or -1 when no count up to `most` explains the draws). `known` becomes the state now.
inline int catch_up(std::uint32_t& known, int most) {
  const int r1 = pc::rand();
  const int r2 = pc::rand();
  std::uint32_t s = known;
  for (int k = 0; k <= most; ++k, s = forward(s)) {
    const std::uint32_t a = forward(s);
    if (output(a) == r1 && output(forward(a)) == r2) {
      pc::srand(s);
      known = s;
      return k;
    }
  }
  return -1;
}
}  // namespace lcg

}  // namespace reliability
