// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target over the server's rooms: the bytes are a script of four clients
// saying things (any bytes, read by the decoder first as the network does), their
// connections ending, and the clock moving on. Whatever they send, the lobby neither
// fails nor lets a message reach a client outside the sender's room, and it forgets
// every room once all its players are gone. Built with SK_FUZZ; run by
// tests/fuzz/run_fuzz.sh from the corpus in lobby_corpus/.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "net/messages.h"
#include "server/lobby.h"

namespace {

constexpr int clients = 4;

struct checking_sink final : server::sink {
  std::set<server::client_id> live;    // said HELLO, not gone
  std::set<server::client_id> closed;  // ended by the lobby
  std::map<server::client_id, std::string> room_of;  // from the WELCOME each was sent
  std::string sender_room;             // of the client whose message is being taken, if any
  void send(server::client_id to, std::span<const std::uint8_t> b) override {
    net::message m;
    // The server sends only what the decoder takes, and only to clients it still has.
    if (net::decode(b, m).result != net::verdict::ok) __builtin_trap();
    if (!live.count(to) || closed.count(to)) __builtin_trap();
    if (m.kind == net::type::welcome) room_of[to] = std::string(m.welcome.code.view());
    // What a client sends reaches only its own room.
    if ((net::is_relayed(m.kind) || m.kind == net::type::ping || m.kind == net::type::pong) &&
        !sender_room.empty() && room_of[to] != sender_room)
      __builtin_trap();
  }
  void close(server::client_id c, std::uint16_t, std::string_view) override { closed.insert(c); }
  void follow(server::client_id, std::shared_ptr<const server::room_log>) override {}
  void log_grew(server::client_id) override {}
};

std::uint64_t counter = 0;
std::uint64_t not_random() { return 0x9E3779B97F4A7C15ull * ++counter; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server::lobby_limits limits;
  limits.room_log_bytes = 64 * 1024;
  limits.all_logs_bytes = 128 * 1024;
  server::lobby lobby(limits, not_random);
  checking_sink out;
  bool said_hello[clients + 1] = {};
  server::client_id next_id[clients + 1] = {0, 1, 2, 3, 4};  // a client that reconnects gets a new id
  double now = 0;
  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::uint8_t op = data[pos++];
    const int who = op % clients + 1;
    const std::size_t len = data[pos++];
    if (len > size - pos) break;
    const std::span<const std::uint8_t> bytes(data + pos, len);
    pos += len;
    server::client_id& id = next_id[who];
    switch (op / clients % 4) {
      case 0:
      case 1: {  // a message
        if (out.closed.count(id)) break;
        net::message m;
        const net::decoded d = net::decode(bytes, m);
        if (!said_hello[who]) {
          said_hello[who] = true;
          out.live.insert(id);
          lobby.hello(id, d, m, out, now);
        } else if (d.result == net::verdict::ok) {
          out.sender_room = out.room_of.count(id) ? out.room_of[id] : "";
          lobby.receive(id, m, bytes, out, now);
          out.sender_room.clear();
        } else {
          lobby.drop(id, d.error, out, now);
        }
        break;
      }
      case 2:  // the connection ends; the client may come again as a new one
        lobby.gone(id, out, now);
        out.live.erase(id);
        id += clients;
        said_hello[who] = false;
        break;
      case 3:  // time passes
        now += static_cast<double>(len) / 10;
        lobby.expire(out, now);
        break;
    }
  }
  for (int c = 1; c <= clients; ++c) {
    lobby.gone(next_id[c], out, now);
    out.live.erase(next_id[c]);
  }
  lobby.expire(out, now + 11);
  if (lobby.rooms() != 0 || lobby.clients() != 0 || lobby.log_bytes() != 0) __builtin_trap();
  return 0;
}
