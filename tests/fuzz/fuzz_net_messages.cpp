// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target over the reading of network messages: any bytes are either refused
// with a reason, or read as a message that encodes back to the very same bytes. The
// bytes read as a stream too (each message after a length byte) go through the stream
// checkers of both players, which must keep their rules whatever they pass. Built with
// SK_FUZZ; tests/fuzz/run_fuzz.sh runs it from the corpus in net_corpus/.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "net/messages.h"
#include "net/stream_checker.h"

namespace {

void check_one(std::span<const std::uint8_t> bytes, net::message& m, net::decoded& d) {
  d = net::decode(bytes, m);
  if (d.result != net::verdict::ok) {
    if (d.error == nullptr || d.error[0] == '\0') __builtin_trap();
    return;
  }
  const net::message_bytes again = net::encode(m);
  if (again.size != bytes.size() || std::memcmp(again.bytes.data(), bytes.data(), bytes.size()) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> all(data, size);
  net::message m;
  net::decoded d;
  check_one(all, m, d);

  net::stream_checker players[2] = {net::make_stream_checker(net::seat::host),
                                    net::make_stream_checker(net::seat::guest)};
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t len = data[pos++];
    if (len > size - pos) break;
    check_one(all.subspan(pos, len), m, d);
    pos += len;
    if (d.result != net::verdict::ok || m.seat == net::seat::watcher) continue;
    net::stream_checker& c = players[static_cast<int>(m.seat)];
    const net::stream_checker before = c;
    const bool relayed = net::is_relayed(m.kind);
    if (net::check(c, m, players[0].started).result != net::verdict::ok) {
      if (c.last_seq != before.last_seq || c.upto_ms != before.upto_ms) __builtin_trap();
      continue;
    }
    if (relayed && c.last_seq != before.last_seq + 1) __builtin_trap();
    if (c.upto_ms < before.upto_ms) __builtin_trap();
    if (m.kind == net::type::input && m.input.count > 0 && before.has_upto &&
        m.input.keys[0].at_ms <= before.upto_ms)
      __builtin_trap();
  }
  return 0;
}
