// SPDX-License-Identifier: GPL-2.0-or-later
// The server's rooms: who sits where, what is relayed to whom, the room's log, the
// seats that wait for a player to come back. Policy only, no sockets: the network
// (server/listener.h) calls it with each message it read and does what it is asked
// through the sink. One thread calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "net/messages.h"
#include "net/stream_checker.h"
#include "server/room_log.h"

namespace server {

using client_id = std::uint64_t;

// WebSocket close codes the server ends a connection with.
constexpr std::uint16_t close_normal = 1000;
constexpr std::uint16_t close_policy = 1008;  // malformed, too fast, too slow, silent

// What the rooms ask of the network.
class sink {
 public:
  // Queues one message for the client.
  virtual void send(client_id to, std::span<const std::uint8_t> bytes) = 0;
  // Ends the client's connection once what was queued for it (and, for a watcher, the
  // rest of the log) has gone; the rooms forget it at once.
  virtual void close(client_id c, std::uint16_t code, std::string_view reason) = 0;
  // The watcher receives `log` from its first message on, and what it gains later.
  virtual void follow(client_id watcher, std::shared_ptr<const room_log> log) = 0;
  // The log the watcher follows has grown.
  virtual void log_grew(client_id watcher) = 0;

 protected:
  ~sink() = default;
};

struct lobby_limits {
  std::size_t max_rooms = 1000;
  std::size_t max_watchers_per_room = 32;
  std::size_t room_log_bytes = 16u << 20;
  // All rooms' logs together: past it, a room whose log is more than its share of this
  // gives up its oldest chunk as it grows.
  std::size_t all_logs_bytes = std::size_t{1} << 30;
  double resume_window_s = 10;
  // Letters every code of this server begins with, so that a proxy in front of several
  // servers finds a room's server from its code (docs/network-server.md).
  std::string code_prefix;
};

class lobby {
 public:
  // `random` gives 64 random bits from the operating system's source.
  lobby(lobby_limits limits, std::function<std::uint64_t()> random);
  ~lobby();

  // The client's first message, as decode read it: a HELLO is answered with WELCOME,
  // anything else with REFUSED and the end of the connection.
  void hello(client_id c, const net::decoded& d, const net::message& m, sink& out, double now_s);
  // A later message that decode accepted; `bytes` is it as it came. Anything not
  // allowed ends the client.
  void receive(client_id c, const net::message& m, std::span<const std::uint8_t> bytes, sink& out,
               double now_s);
  // A later message that decode refused, or a client the network drops for how it
  // sends (too fast, silent): ends it with the reason.
  void drop(client_id c, std::string_view reason, sink& out, double now_s);
  // The connection ended, whatever the way; no more sends to it.
  void gone(client_id c, sink& out, double now_s);
  // Seats whose time to come back has passed are given up.
  void expire(sink& out, double now_s);

  std::size_t rooms() const { return rooms_.size(); }
  std::size_t clients() const { return where_.size(); }
  std::size_t log_bytes() const { return log_bytes_; }

 private:
  struct room;
  struct place {
    room* r = nullptr;
    net::seat seat = net::seat::watcher;
  };
  void refuse(client_id c, net::refusal reason, std::string_view text, sink& out);
  void host(client_id c, const net::hello& h, sink& out);
  void join(client_id c, const net::hello& h, sink& out);
  void resume(client_id c, const net::hello& h, sink& out);
  void leave(client_id c, sink& out, double now_s);
  void tell(room& r, net::seat about, net::peer_state state, sink& out);
  void send_missed(room& r, net::seat from, std::uint32_t after_seq, client_id to, sink& out);
  void close_if_empty(room& r, sink& out);
  void append(room& r, std::span<const std::uint8_t> bytes, sink& out);
  std::string new_code() const;
  std::uint64_t new_token() const;
  room* find(std::string_view name) const;

  lobby_limits limits_;
  std::function<std::uint64_t()> random_;
  std::map<std::string, std::unique_ptr<room>> rooms_;  // by the code in capitals
  std::unordered_map<client_id, place> where_;
  std::size_t log_bytes_ = 0;  // of every room's log
};

}  // namespace server
