// SPDX-License-Identifier: GPL-2.0-or-later
// The game's connection to the server: one WebSocket (docs/network-protocol.md) on a
// thread of its own, so that the game's thread never waits on the network. What the
// server sends is read by the one checked decoder and the stream checker of the other
// player, then queued for the game's side; what the game's side sends is queued for the
// network's thread. A cut connection is resumed with the room's token for as long as
// the other side would wait; only after that is it lost for good.
//
// Called by net_game (the network game's glue) and by sk's start-up before the game
// runs; tests drive it against the real server.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/messages.h"

namespace net {

constexpr std::uint16_t default_port = 8490;
// A cut connection is tried again this often, until going_away_ms after the cut.
constexpr std::chrono::milliseconds reconnect_every{250};
// Connecting (TCP and the WebSocket handshake) gives up after this long.
constexpr std::chrono::seconds connect_timeout{5};
// A server that answers nothing, not even the WebSocket's own ping, for this long is cut.
constexpr std::chrono::seconds silent_server{6};

// HOST:PORT (a name, an IPv4 address, or [an IPv6 one]); the port may be left out.
struct server_address {
  std::string host;
  std::string port;
  std::string text() const;
};
bool parse_server_address(std::string_view text, server_address& out, std::string& why);

// What the connection tells the game's side, in the order it happened.
struct connection_event {
  enum class kind {
    welcomed,  // m.welcome: the seat and the room's code
    refused,   // m.refused; the connection is over
    message,   // m: a relayed message of the other player, or PEER, PING, PONG
    cut,       // the connection was cut; it is being resumed
    resumed,   // and is back
    failed,    // over for good; `text` says why in one line
  };
  kind what = kind::failed;
  message m;
  std::string text;
};

class connection {
 public:
  // Starts the thread, which connects and says `first`. `wake` is called from the
  // network's thread whenever an event is queued (it must not block).
  connection(server_address where, const hello& first, std::function<void()> wake);
  ~connection();  // closes the socket (after what was queued went out, briefly) and joins
  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // Any thread. A relayed message gets this side's seat and its next seq here and is
  // kept for a resume; PING and PONG go as they are.
  void send(message m);
  // The game's side: the next event, without waiting.
  bool poll(connection_event& e);
  // Before the game runs only: the next event, waiting at most `most`.
  bool wait(connection_event& e, std::chrono::milliseconds most);

  // Runs `tick` on the network's thread every `every`, and at once after kick(): the
  // network game sends its promises from there. Set once, before the game runs.
  void set_ticker(std::function<void()> tick, std::chrono::microseconds every);
  void kick();

  // The seat the server gave (after welcomed).
  seat my_seat() const;
  // WebSocket messages' payload bytes written so far (for the benchmarks).
  std::uint64_t bytes_sent() const;
  // The wall clock the pings are stamped with (microseconds, monotonic).
  static std::uint64_t clock_us();

  struct impl;

 private:
  std::shared_ptr<impl> impl_;
};

}  // namespace net
