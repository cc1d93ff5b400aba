// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/state_hash.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "pc/page_changes.h"
#include "pc/screen_memory.h"

namespace replay {
namespace {

// FNV-1a, 64 bits, taken over 64-bit words rather than bytes (eight times fewer steps).
constexpr std::uint64_t fnv_offset = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

constexpr int fields_per_word = 4;  // a record field is 16 bits
constexpr int pixels_per_word = 8;

void mix(std::uint64_t& h, std::uint64_t word) { h = (h ^ word) * fnv_prime; }

// The finaliser of MurmurHash3: spreads every bit of a row's hash over all 64 before
// the rows are added up.
std::uint64_t spread(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  k ^= k >> 33;
  return k;
}

std::uint64_t load_word(const std::uint8_t* b) {
  std::uint64_t w;
  std::memcpy(&w, b, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// One row of the page: its words of eight pixels (little-endian: the leftmost pixel is
// the low byte) dealt to four FNV-1a lanes in turn (word k to lane k mod 4, so the four
// chains run side by side), each lane starting from the offset basis xor (4 y + lane);
// the lanes are then folded in order, each after the fold so far is spread.
// The four lanes are four variables, so that they stay in registers: a page's 480 rows
// are hashed after every round, and that is most of the cost of the state hash.
constexpr int lanes = 4;
std::uint64_t row_hash(const pc::detail::graphics_page& p, int y) {
  const auto lane_base = static_cast<std::uint64_t>(lanes * y);
  std::uint64_t h0 = fnv_offset ^ lane_base, h1 = fnv_offset ^ (lane_base + 1), h2 = fnv_offset ^ (lane_base + 2),
                h3 = fnv_offset ^ (lane_base + 3);
  const std::uint8_t* row = p.pixels[y];
  const int words = p.width / pixels_per_word;
  int k = 0;
  for (; k + lanes <= words; k += lanes) {
    const std::uint8_t* at = row + k * pixels_per_word;
    mix(h0, load_word(at));
    mix(h1, load_word(at + pixels_per_word));
    mix(h2, load_word(at + 2 * pixels_per_word));
    mix(h3, load_word(at + 3 * pixels_per_word));
  }
  // A width that is not a multiple of 32 pixels: the last words go to lanes 0, 1, 2.
  const int rest = words - k;
  if (rest > 0) mix(h0, load_word(row + k * pixels_per_word));
  if (rest > 1) mix(h1, load_word(row + (k + 1) * pixels_per_word));
  if (rest > 2) mix(h2, load_word(row + (k + 2) * pixels_per_word));
  return spread(spread(spread(spread(h0) ^ h1) ^ h2) ^ h3);
}

// What the incremental page sum keeps between calls.
struct page_sums {
  std::uint64_t rows[pc::detail::max_height] = {};
  std::uint64_t sum = 0;
  int width = -1;
  int height = -1;
};
page_sums kept;

// The page's digest: the sum (mod 2^64) of the hashes of its rows 0 .. height-1.
std::uint64_t page_digest_kept(const pc::detail::graphics_page& p) {
  if (p.width != kept.width || p.height != kept.height) {
    kept = page_sums{};
    kept.width = p.width;
    kept.height = p.height;
    while (pc::detail::take_row_written(0) >= 0) {
    }
    for (int y = 0; y < p.height; ++y) {
      kept.rows[y] = row_hash(p, y);
      kept.sum += kept.rows[y];
    }
    return kept.sum;
  }
  for (int y = pc::detail::take_row_written(0); y >= 0; y = pc::detail::take_row_written(y + 1)) {
    if (y >= p.height) continue;
    const std::uint64_t now = row_hash(p, y);
    kept.sum += now - kept.rows[y];
    kept.rows[y] = now;
  }
  return kept.sum;
}

std::uint64_t page_digest_from_scratch(const pc::detail::graphics_page& p) {
  std::uint64_t sum = 0;
  for (int y = 0; y < p.height; ++y) sum += row_hash(p, y);
  return sum;
}

// Sixteen-bit values four to a word, the first in the low bits; a last word short of
// four is filled with zeros.
struct packer {
  std::uint64_t& h;
  std::uint64_t word = 0;
  int count = 0;
  void put(std::uint16_t v) {
    word |= static_cast<std::uint64_t>(v) << (16 * count);
    if (++count == fields_per_word) flush();
  }
  void flush() {
    if (count == 0) return;
    mix(h, word);
    word = 0;
    count = 0;
  }
};

void mix_player(packer& out, const sk::player_state& s) {
  for (std::int16_t v : {s.x, s.y, s.heading, s.hit_probe, s.next_probe, s.look_probe, s.left_probe, s.slowed,
                         s.slow_phase, s.slow_budget, s.far_watch, s.near_watch, s.opening_turn_pending,
                         s.opening_ticks, s.evasion_count})
    out.put(static_cast<std::uint16_t>(v));
}

void mix_records(std::uint64_t& h, const sk::match_state& m) {
  packer out{h};
  mix_player(out, m.green);
  mix_player(out, m.blue);
  for (std::int16_t v : {m.green_score, m.blue_score, m.look_distance, m.last_key})
    out.put(static_cast<std::uint16_t>(v));
  out.flush();
}

template <class PageDigest>
std::uint64_t hash_with(const sk::match_state& match, PageDigest digest) {
  using namespace pc::detail;
  std::uint64_t h = fnv_offset;
  const text_screen& t = text();
  mix(h, static_cast<std::uint64_t>(t.mode));
  if (t.mode == console_mode::text) {
    for (const auto& row : t.cells) {
      packer out{h};
      for (const text_cell& c : row) out.put(static_cast<std::uint16_t>(c.ch | c.colour << 8));
      out.flush();
    }
    mix(h, static_cast<std::uint32_t>(t.col) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(t.row)) << 32);
  } else if (t.mode == console_mode::graphics) {
    const graphics_page& p = page();
    if (p.open) {
      mix(h, static_cast<std::uint32_t>(p.width) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.height)) << 32);
      mix(h, digest(p));
    } else {
      mix(h, 0);
    }
  }
  mix_records(h, match);
  return h;
}

sk::match_state last_records{};
std::uint64_t last_hash = 0;
bool every_tick = false;
bool any_tick = false;

}  // namespace

std::uint64_t state_hash(const sk::match_state& match) { return hash_with(match, page_digest_kept); }

std::uint64_t state_hash_from_scratch(const sk::match_state& match) {
  return hash_with(match, page_digest_from_scratch);
}

const sk::match_state& last_tick_records() { return last_records; }

std::uint64_t last_tick_state_hash() {
  if (!any_tick) return 0;
  return every_tick ? last_hash : state_hash(last_records);
}

void hash_every_tick(bool on) { every_tick = on; }

void note_tick_end(const sk::match_state& match) {
  last_records = match;
  any_tick = true;
  if (every_tick) last_hash = state_hash(match);
}

void forget_last_tick() {
  last_records = sk::match_state{};
  last_hash = 0;
  any_tick = false;
}

}  // namespace replay
