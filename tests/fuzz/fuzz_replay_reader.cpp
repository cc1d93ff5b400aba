// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target over the replay reader: any bytes are either refused with one line,
// or checked whole (format 1 or 2) and then played by the game on the headless backend to where the
// game ends or the playback stops. Built with clang's -fsanitize=fuzzer, address and
// undefined (SK_FUZZ); tests/fuzz/run_fuzz.sh runs it for a fixed number of inputs
// from the corpus of recordings beside it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/fast_player.h"
#include "rules/rules_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  replay::summary s;
  std::string error;
  if (!replay::check_recording(file, sk::rules_version, s, error)) {
    // Refused: with a reason of one line.
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  // Every record the check passed reads again on its own, up to a cut last record
  // (format 2), which reads as cut.
  std::size_t pos = s.head.size;
  replay::event e;
  std::uint64_t records = 0;
  if (s.whole_bytes > size || (!s.cut && s.whole_bytes != size)) __builtin_trap();
  while (pos < s.whole_bytes) {
    if (!replay::read_event(file, pos, e, error, s.head.format_version)) __builtin_trap();
    ++records;
  }
  if (pos != s.whole_bytes || records != s.records) __builtin_trap();
  if (s.cut && replay::read_event(file, pos, e, error, s.head.format_version)) __builtin_trap();
  const replay::fast_result r = replay::play_fast(std::vector<std::uint8_t>(data, data + size), s);
  if (r.message.empty()) __builtin_trap();
  return 0;
}
