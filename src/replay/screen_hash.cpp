// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/screen_hash.h"

#include <cstdio>

#include "pc/screen_memory.h"

namespace replay {
namespace {

// FNV-1a, 64 bits (over words of eight pixels on the page): small, fixed for good, and
// enough to tell two screens apart.
constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

void mix(std::uint64_t& h, std::uint8_t b) {
  h ^= b;
  h *= fnv_prime;
}

void mix_int(std::uint64_t& h, int v) {
  for (int i = 0; i < 4; ++i) mix(h, static_cast<std::uint8_t>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
}

}  // namespace

std::uint64_t screen_hash() {
  using namespace pc::detail;
  std::uint64_t h = fnv_offset;
  const text_screen& t = text();
  mix(h, static_cast<std::uint8_t>(t.mode));
  if (t.mode == console_mode::text) {
    for (const auto& row : t.cells)
      for (const text_cell& c : row) {
        mix(h, c.ch);
        mix(h, c.colour);
      }
    mix_int(h, t.col);
    mix_int(h, t.row);
    return h;
  }
  const graphics_page& p = page();
  mix_int(h, p.open ? p.width : 0);
  mix_int(h, p.open ? p.height : 0);
  if (!p.open) return h;
  // Eight pixels at a time, as a little-endian word: the page is 640 wide.
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x + 8 <= p.width; x += 8) {
      std::uint64_t word = 0;
      for (int i = 7; i >= 0; --i) word = word << 8 | p.pixels[y][x + i];
      h = (h ^ word) * fnv_prime;
    }
  }
  return h;
}

std::string hash_text(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace replay
